#include "pages/ocorrencia_detalhe_page/ocorrencia_eventos_tab.h"

#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korva {

namespace {
constexpr int kMaxWidth = 960;
const QColor kDisparo(0xF4, 0x43, 0x36);
const QColor kInformacao(0x21, 0x96, 0xF3);
} // namespace

OcorrenciaEventosTab::OcorrenciaEventosTab(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("tabEventos"));
    m_column = detalhe::scrollingColumn(this, kMaxWidth);
    m_column->setSpacing(0);
    setEventos({});
}

void OcorrenciaEventosTab::setEventos(const QList<nlohmann::json>& eventos) {
    QString signature = QStringLiteral("eventos");
    for (const nlohmann::json& evento : eventos)
        signature += u'|' + QString::fromStdString(evento.dump());
    if (signature == m_signature)
        return;
    m_signature = signature;
    detalhe::clearLayout(m_column);

    const AppColors& colors = AppTheme::current();
    if (eventos.isEmpty()) {
        QLabel* vazio = detalhe::label(tr("Nenhum evento nesta ocorrência."),
                                       AppTheme::font(TypeStyle::bodyLarge), colors.secondaryText, widget());
        vazio->setObjectName(QStringLiteral("eventosVazio"));
        vazio->setAlignment(Qt::AlignCenter);
        vazio->setWordWrap(true);
        m_column->addStretch(1);
        m_column->addWidget(vazio);
        m_column->addStretch(1);
        return;
    }
    for (qsizetype i = 0; i < eventos.size(); ++i) {
        const nlohmann::json& evento = eventos.at(i);
        const auto disparo = evento.find("disparo");
        const bool isDisparo = disparo != evento.end() && disparo->is_boolean() && disparo->get<bool>();

        auto* row = new QWidget(widget());
        row->setObjectName(QStringLiteral("evento_") + QString::number(i));
        row->setProperty("disparo", isDisparo);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(16);
        auto* icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("eventoIcone"));
        icon->setPixmap(isDisparo ? Icons::pixmap(QStringLiteral("warning"), kDisparo, 24)
                                  : Icons::pixmap(QStringLiteral("info"), kInformacao, 24));
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* titulo = detalhe::label(detalhe::textOf(evento, "descricao"),
                                        AppTheme::font(TypeStyle::bodyLarge), colors.primaryText, row);
        titulo->setObjectName(QStringLiteral("eventoTitulo"));
        titulo->setWordWrap(true);
        texts->addWidget(titulo);
        const QString subtitulo = detalhe::textOf(evento, "hora") + tr(" | CID ") +
                                  detalhe::textOf(evento, "cid") + tr(" | Zona ") +
                                  detalhe::textOf(evento, "zona") + QStringLiteral(" | ") +
                                  detalhe::textOf(evento, "via");
        QLabel* sub =
            detalhe::label(subtitulo, AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, row);
        sub->setObjectName(QStringLiteral("eventoSubtitulo"));
        sub->setWordWrap(true);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        if (i > 0)
            m_column->addWidget(detalhe::divider(widget()));
        m_column->addWidget(row);
    }
    m_column->addStretch(1);
}

} // namespace korva
