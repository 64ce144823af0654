/*
 * Fills a card of six selectable, wrapping label lines from an OcorrenciaModel. setOcorrencia can
 * be called again and again: it rewrites every text each time and hides the wait and creation
 * lines when the model has no value for them. The card is restyled only when its attention state
 * flips. m_atencao starts empty, so the first call always sets the style and label colours.
 */
#include "pages/ocorrencia_detalhe_page/ocorrencia_header_card.h"
#include "components/ui_helpers.h"
#include "models/timestamp_text.h"

#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"
#include "shell/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korva {

namespace {
const QColor kAtencaoBorda(0xFF, 0xCD, 0xD2);

} // namespace

OcorrenciaHeaderCard::OcorrenciaHeaderCard(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("headerCard"));
    setProperty("card", QStringLiteral("plain"));
    const AppColors& colors = AppTheme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(4);
    // Each call appends one label in primary text colour, so the order of the calls below is the
    // top-to-bottom order on the card.
    const auto line = [this, layout, &colors](const char* name, const QFont& font) {
        QLabel* l = makeLabel(QString(), font, colors.primaryText, this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
        return l;
    };
    // The title style with weight 700, then a fixed 20 px size that overrides the style's size.
    QFont nomeFont = AppTheme::font(TypeStyle::titleLarge, 700);
    nomeFont.setPixelSize(20);
    m_nome = line("headerNome", nomeFont);
    m_conta = line("headerConta", AppTheme::font(TypeStyle::bodyMedium));
    m_status = line("headerStatus", AppTheme::font(TypeStyle::bodyMedium));
    layout->addSpacing(6);
    m_setores = line("headerSetores", AppTheme::font(TypeStyle::bodyMedium));
    m_espera = line("headerEspera", AppTheme::font(TypeStyle::bodyMedium));
    m_aberta = line("headerAberta", AppTheme::font(TypeStyle::bodyMedium));
}

void OcorrenciaHeaderCard::setOcorrencia(const OcorrenciaModel& o) {
    // With no client name, the account code is used as the name.
    m_nome->setText(o.cliente_nome.value_or(o.codigo_conta));
    m_conta->setText(tr("Conta ") + o.codigo_conta + QStringLiteral(" | ") + o.fabricante.toUpper());
    m_status->setText(tr("Status: ") + o.status + tr(" | Nível: ") + o.nivel + tr(" | Tipo: ") + o.tipo);
    m_setores->setText(tr("Setores: ") + o.setores.join(QStringLiteral("; ")));
    // The line is filled even without a time and then hidden by the visibility call below. The
    // tooltip carries the raw value, the label the formatted one.
    m_espera->setText(tr("Espera até: ") + formatTimestamp(o.em_espera_ate.value_or(QString())));
    m_espera->setToolTip(plainToolTip(o.em_espera_ate.value_or(QString())));
    m_espera->setVisible(o.em_espera_ate.has_value());
    m_aberta->setText(tr("Aberta em: ") + formatTimestamp(o.criado_em.value_or(QString())));
    m_aberta->setToolTip(plainToolTip(o.criado_em.value_or(QString())));
    m_aberta->setVisible(o.criado_em.has_value());

    const bool atencao = o.nivel == QLatin1String("atencao");
    // Unchanged attention state: the style sheet and colours are left alone. Only the texts above
    // are refreshed.
    if (m_atencao == atencao)
        return;
    m_atencao = atencao;
    // The light red stays light in the dark theme too: its texts take the light theme's colours.
    const AppColors& colors = atencao ? AppTheme::light() : AppTheme::current();
    // Outside attention the card's own style sheet is removed, so the red background and border go
    // away.
    setStyleSheet(
        atencao ? QStringLiteral(
                      "QFrame#headerCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(AppTheme::css(StateColors::lightRed), AppTheme::css(kAtencaoBorda))
                : QString());
    // Recoloured in both branches, so a card leaving attention gets the current theme's text
    // colour back.
    setLabelColor(m_nome, colors.primaryText);
    for (QLabel* l : {m_conta, m_status, m_setores, m_espera, m_aberta})
        setLabelColor(l, colors.primaryText);
}

} // namespace korva
