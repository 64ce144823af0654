/*
 * Builds the "Conclusão" tab. From top to bottom it shows a header card, the operator's note with
 * a save button, the conclusion text, a reason select, a hold section (quick durations or custom
 * minutes, plus the put-on-hold button), a reopen button and a busy-aware conclude button. The
 * widgets hold no decisions of their own: each click or choice is forwarded as a signal. The owner
 * sets what is visible, enabled and selected through setEstado. The only state kept between calls
 * is m_duracaoServidor, which decides whether the duration entries must be rebuilt.
 */
#include "pages/ocorrencia_detalhe_page/ocorrencia_conclusao_tab.h"

#include "components/busy_button.h"
#include "components/select_field.h"
#include "components/text_area_field.h"
#include "components/text_field.h"
#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_header_card.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva {

namespace {
constexpr int kOcorrenciaConclusaoMaxWidth = 720;

// Gives the button two explicit pixmaps. The normal one is onPrimaryContainer for tonal buttons
// and accent otherwise; the disabled one is primaryText at 38% opacity, so a disabled button shows
// a faded icon.
QPushButton* iconButtonOcorrenciaConclusao(const QString& text, const QString& icon, const QString& variant,
                                           QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    const AppColors& colors = AppTheme::current();
    QColor disabled = colors.primaryText;
    disabled.setAlphaF(0.38f);
    QIcon qicon;
    qicon.addPixmap(
        Icons::pixmap(icon, variant == QLatin1String("tonal") ? colors.onPrimaryContainer : colors.accent,
                      20),
        QIcon::Normal);
    qicon.addPixmap(Icons::pixmap(icon, disabled, 20), QIcon::Disabled);
    button->setIcon(qicon);
    button->setIconSize(QSize(20, 20));
    return button;
}
} // namespace

const QList<int>& OcorrenciaConclusaoTab::opcoesRapidas() {
    // Built on the first call and kept for the rest of the program; the same list feeds the
    // entries and the check for the server default in setEstado.
    static const QList<int> opcoes = {5, 10, 15, 30, 60, 120};
    return opcoes;
}

// Pairs of (value sent out, label shown). The labels are translated on the first call only and
// then kept.
const QList<QPair<QString, QString>>& OcorrenciaConclusaoTab::motivos() {
    static const QList<QPair<QString, QString>> lista = {
        {QStringLiteral("falso_alarme"), tr("Falso alarme")},
        {QStringLiteral("teste"), tr("Teste")},
        {QStringLiteral("cliente_ok"), tr("Cliente OK")},
        {QStringLiteral("despacho"), tr("Despacho")},
        {QStringLiteral("outro"), tr("Outro")},
    };
    return lista;
}

OcorrenciaConclusaoTab::OcorrenciaConclusaoTab(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("tabConclusao"));
    const AppColors& colors = AppTheme::current();
    QVBoxLayout* column = scrollingColumn(this, kOcorrenciaConclusaoMaxWidth);
    column->setSpacing(0);
    QWidget* canvas = widget();

    m_header = new OcorrenciaHeaderCard(canvas);
    column->addWidget(m_header);
    column->addSpacing(20);

    m_observacao = new TextAreaField(tr("Observação do operador"), 2, canvas);
    // The field and its editor answer to the same name.
    m_observacao->setObjectName(QStringLiteral("detalheObservacao"));
    m_observacao->edit()->setObjectName(QStringLiteral("detalheObservacao"));
    column->addWidget(m_observacao);
    column->addSpacing(8);
    m_salvarObservacao = iconButtonOcorrenciaConclusao(tr("Salvar observação"), QStringLiteral("edit_note"),
                                                       QStringLiteral("outlined"), canvas);
    m_salvarObservacao->setObjectName(QStringLiteral("detalheSalvarObservacao"));
    column->addWidget(m_salvarObservacao, 0, Qt::AlignLeft);
    column->addSpacing(20);

    m_conclusao = new TextAreaField(tr("Descrição da conclusão"), 3, canvas);
    // The field and its editor answer to the same name.
    m_conclusao->setObjectName(QStringLiteral("detalheConclusao"));
    m_conclusao->edit()->setObjectName(QStringLiteral("detalheConclusao"));
    column->addWidget(m_conclusao);
    column->addSpacing(16);

    m_motivo = new SelectField(tr("Motivo"), canvas);
    m_motivo->comboBox()->setObjectName(QStringLiteral("detalheMotivo"));
    QList<QPair<QString, QVariant>> entries;
    // SelectField takes (label, value), so each pair is swapped; choosing "Falso alarme" emits the
    // value "falso_alarme".
    for (const auto& [valor, rotulo] : motivos())
        entries.append({rotulo, valor});
    m_motivo->setEntries(entries);
    column->addWidget(m_motivo);
    column->addSpacing(20);

    // The hold section.
    m_secaoEspera = new QWidget(canvas);
    m_secaoEspera->setObjectName(QStringLiteral("detalheSecaoEspera"));
    auto* espera = new QVBoxLayout(m_secaoEspera);
    espera->setContentsMargins(0, 0, 0, 0);
    espera->setSpacing(0);
    QLabel* titulo = detalhe::heading(tr("Tempo em espera"), m_secaoEspera);
    espera->addWidget(titulo);
    espera->addSpacing(2);
    m_padraoServidor =
        makeLabel(QString(), AppTheme::font(TypeStyle::bodySmall), colors.secondaryText, m_secaoEspera);
    m_padraoServidor->setObjectName(QStringLiteral("detalheEsperaPadrao"));
    espera->addWidget(m_padraoServidor);
    espera->addSpacing(10);
    m_duracao = new SelectField(tr("Duração"), m_secaoEspera);
    m_duracao->comboBox()->setObjectName(QStringLiteral("detalheDuracao"));
    espera->addWidget(m_duracao);
    m_minutos = new TextField(tr("Minutos personalizados"), m_secaoEspera);
    m_minutos->lineEdit()->setObjectName(QStringLiteral("detalheMinutosPersonalizados"));
    // This is only a hint to input methods and does not stop other characters; the 1–1440 range in
    // the helper text is not checked here.
    m_minutos->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_minutos->setHelperText(tr("Entre 1 e 1440 minutos (24 h)"));
    // Hidden at the start; setEstado shows the custom field and its back button only in custom
    // mode.
    m_minutos->hide();
    espera->addWidget(m_minutos);
    m_voltarOpcoes = new QPushButton(tr("Voltar às opções rápidas"), m_secaoEspera);
    m_voltarOpcoes->setObjectName(QStringLiteral("detalheVoltarOpcoes"));
    m_voltarOpcoes->setProperty("variant", QStringLiteral("text"));
    m_voltarOpcoes->setCursor(Qt::PointingHandCursor);
    m_voltarOpcoes->hide();
    espera->addWidget(m_voltarOpcoes, 0, Qt::AlignLeft);
    espera->addSpacing(12);
    // Starts without text; setEstado writes the label, with the chosen minutes when one is set.
    m_colocarEspera = iconButtonOcorrenciaConclusao(QString(), QStringLiteral("pause"),
                                                    QStringLiteral("tonal"), m_secaoEspera);
    m_colocarEspera->setObjectName(QStringLiteral("detalheColocarEspera"));
    espera->addWidget(m_colocarEspera);
    column->addWidget(m_secaoEspera);

    m_reabrir = iconButtonOcorrenciaConclusao(tr("Reabrir da Espera"), QStringLiteral("play_arrow"),
                                              QStringLiteral("tonal"), canvas);
    m_reabrir->setObjectName(QStringLiteral("detalheReabrir"));
    column->addWidget(m_reabrir);
    column->addSpacing(16);

    m_concluir = new BusyButton(tr("Concluir Ocorrência"), QStringLiteral("filled"), canvas);
    m_concluir->setLeadingIcon(QStringLiteral("check"));
    m_concluir->setObjectName(QStringLiteral("detalheConcluir"));
    m_concluir->setFixedHeight(48);
    column->addWidget(m_concluir);
    column->addStretch(1);

    connect(m_salvarObservacao, &QPushButton::clicked, this,
            &OcorrenciaConclusaoTab::salvarObservacaoSolicitado);
    connect(m_motivo, &SelectField::chosen, this,
            [this](const QVariant& value) { Q_EMIT motivoEscolhido(value.toString()); });
    // An invalid value is not forwarded. The custom entry's kOutro value goes out through
    // duracaoEscolhida like any minute count.
    connect(m_duracao, &SelectField::chosen, this, [this](const QVariant& value) {
        if (value.isValid())
            Q_EMIT duracaoEscolhida(value.toInt());
    });
    connect(m_voltarOpcoes, &QPushButton::clicked, this,
            &OcorrenciaConclusaoTab::voltarOpcoesRapidasSolicitado);
    connect(m_colocarEspera, &QPushButton::clicked, this, &OcorrenciaConclusaoTab::colocarEmEsperaSolicitado);
    connect(m_reabrir, &QPushButton::clicked, this, &OcorrenciaConclusaoTab::reabrirSolicitado);
    connect(m_concluir, &QPushButton::clicked, this, &OcorrenciaConclusaoTab::concluirSolicitado);
}

void OcorrenciaConclusaoTab::setEstado(const Estado& e) {
    // The header card is refreshed on every call, whether the rest changes or not.
    m_header->setOcorrencia(e.ocorrencia);
    const bool editavel = !e.somenteLeitura;
    // The occurrence counts as on hold only when its status is exactly "espera".
    const bool emEspera = e.ocorrencia.status == QLatin1String("espera");
    m_observacao->setReadOnly(e.somenteLeitura);
    m_conclusao->setReadOnly(e.somenteLeitura);
    m_salvarObservacao->setVisible(editavel);
    m_motivo->setVisible(editavel);
    m_motivo->select(e.motivo);

    // The hold section shows only when the view is editable and not already on hold; the reopen
    // button below needs the opposite hold state, so at most one of the two is visible.
    m_secaoEspera->setVisible(editavel && !emEspera);
    m_padraoServidor->setText(tr("Padrão do servidor: ") + QString::number(e.minutosServidor) + tr(" min"));
    // The entries are rebuilt only when the server default changes, so repeated calls do not reset
    // the combo. Example: a default of 45 gives 5, 10, 15, 30, 60, 120, "45 min (padrão servidor)"
    // and "Outro (personalizado)"; a default of 30 adds no extra entry because 30 is already a
    // quick option.
    if (m_duracaoServidor != e.minutosServidor) {
        m_duracaoServidor = e.minutosServidor;
        QList<QPair<QString, QVariant>> entries;
        for (const int minutos : opcoesRapidas())
            entries.append({QString::number(minutos) + tr(" min"), minutos});
        if (!opcoesRapidas().contains(e.minutosServidor))
            entries.append(
                {QString::number(e.minutosServidor) + tr(" min (padrão servidor)"), e.minutosServidor});
        entries.append({tr("Outro (personalizado)"), kOutro});
        m_duracao->setEntries(entries);
    }
    // Selection comes after any rebuild, so it applies to the current entries.
    m_duracao->select(e.minutosEscolhidos);
    m_duracao->setVisible(!e.modoPersonalizado);
    m_minutos->setVisible(e.modoPersonalizado);
    m_voltarOpcoes->setVisible(e.modoPersonalizado);
    // Example: with 15 minutes chosen the label reads "Colocar em Espera (15 min)"; in custom mode
    // the count is left out.
    m_colocarEspera->setText(e.modoPersonalizado ? tr("Colocar em Espera")
                                                 : tr("Colocar em Espera (") +
                                                       QString::number(e.minutosEscolhidos) + tr(" min)"));
    // A busy state disables both hold and reopen, and it turns the conclude button into its
    // "Concluindo…" busy state.
    m_colocarEspera->setEnabled(!e.ocupado);

    m_reabrir->setVisible(editavel && emEspera);
    m_reabrir->setEnabled(!e.ocupado);
    m_concluir->setVisible(editavel);
    m_concluir->setBusy(e.ocupado, tr("Concluindo…"));
}

} // namespace korva
