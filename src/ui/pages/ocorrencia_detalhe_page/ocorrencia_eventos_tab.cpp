/*
 * Shows the occurrence's events as a column of rows inside a scroll area. Each row has a warning
 * or info icon, the description, and a line with the time, CID, zone and via. setEventos compares
 * a signature of the list with the one drawn last and rebuilds the column only when it differs.
 * The constructor builds its first state through the same call.
 */
#include "pages/ocorrencia_detalhe_page/ocorrencia_eventos_tab.h"
#include "components/ui_helpers.h"
#include "models/timestamp_text.h"

#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korva {

namespace {
constexpr int kOcorrenciaEventosMaxWidth = 960;
} // namespace

OcorrenciaEventosTab::OcorrenciaEventosTab(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("tabEventos"));
    m_column = scrollingColumn(this, kOcorrenciaEventosMaxWidth);
    m_column->setSpacing(0);
    // Goes through setEventos so the initial column is built the same way a load builds it.
    setEventos({});
}

void OcorrenciaEventosTab::setEventos(const QList<nlohmann::json>& eventos) {
    const QString signature = detalhe::signatureOf(eventos);
    // Same signature: the rows already on screen stay, so repeated refreshes with unchanged events
    // do not rebuild widgets.
    if (signature == m_signature)
        return;
    m_signature = signature;
    // The old rows, dividers and trailing stretch are removed before anything is added again.
    detalhe::clearLayout(m_column);

    const AppColors& colors = AppTheme::current();
    if (eventos.isEmpty()) {
        detalhe::addEmptyText(m_column, tr("Nenhum evento nesta ocorrência."), QStringLiteral("eventosVazio"),
                              widget());
        return;
    }
    for (qsizetype i = 0; i < eventos.size(); ++i) {
        const nlohmann::json& evento = eventos.at(i);
        const auto disparo = evento.find("disparo");
        // Only a JSON boolean true marks a trigger. A missing key, null, the number 1 or the
        // string "true" all give an ordinary info row.
        const bool isDisparo = disparo != evento.end() && disparo->is_boolean() && disparo->get<bool>();

        auto* row = new QWidget(widget());
        // Names follow list order: evento_0, evento_1, and so on.
        row->setObjectName(QStringLiteral("evento_") + QString::number(i));
        row->setProperty("disparo", isDisparo);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(16);
        auto* icon = plainLabel(row);
        icon->setObjectName(QStringLiteral("eventoIcone"));
        icon->setPixmap(isDisparo ? Icons::pixmap(QStringLiteral("warning"), StateColors::red, 24)
                                  : Icons::pixmap(QStringLiteral("info"), StateColors::blue, 24));
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* titulo = makeLabel(detalhe::textOf(evento, "descricao"), AppTheme::font(TypeStyle::bodyLarge),
                                   colors.primaryText, row);
        titulo->setObjectName(QStringLiteral("eventoTitulo"));
        titulo->setWordWrap(true);
        texts->addWidget(titulo);
        // For example, cid "100", zona "2" and via "X" give "<formatted hora> | CID 100 | Zona 2 |
        // X".
        const QString subtitulo = formatTimestamp(detalhe::textOf(evento, "hora")) + tr(" | CID ") +
                                  detalhe::textOf(evento, "cid") + tr(" | Zona ") +
                                  detalhe::textOf(evento, "zona") + QStringLiteral(" | ") +
                                  detalhe::textOf(evento, "via");
        QLabel* sub = makeLabel(subtitulo, AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, row);
        sub->setObjectName(QStringLiteral("eventoSubtitulo"));
        sub->setWordWrap(true);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        // Dividers go only between rows, so n events get n−1 dividers.
        if (i > 0)
            m_column->addWidget(makeDivider(widget()));
        m_column->addWidget(row);
    }
    // The stretch keeps a short list at the top of the scroll area.
    m_column->addStretch(1);
}

} // namespace korva
