/*
 * A form for a client's registration data and operational flags. preencher fills it from a
 * ClienteModel, and dados reads it back as a JSON body with every key present. The save button and
 * Return in any one-line field go through pedirSalvar, which emits salvarPedido unless
 * setSalvando(true) is in effect; the delete button only emits excluirPedido. Line editors are
 * named "dados_<key>" and found again by that name through campo, so the keys used in the
 * constructor, preencher and dados must match.
 */
#include "pages/live_cliente_detalhe_page/cliente_dados_tab.h"

#include "app_state/request_body.h"
#include "components/busy_button.h"
#include "components/fabricante_dropdown.h"
#include "components/text_area_field.h"
#include "components/text_field.h"
#include "components/toggle_switch.h"
#include "components/ui_helpers.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva {

namespace {
// Widest the scrolling column may grow, in pixels.
constexpr int kClienteDadosMaxWidth = 720;

} // namespace

ClienteDadosTab::ClienteDadosTab(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("tabDados"));
    const AppColors& colors = AppTheme::current();
    QVBoxLayout* column = scrollingColumn(this, kClienteDadosMaxWidth);
    QWidget* canvas = column->parentWidget();
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    m_conta = makeLabel(QString(), AppTheme::font(TypeStyle::titleLarge), colors.primaryText, canvas);
    m_conta->setObjectName(QStringLiteral("dadosConta"));
    column->addWidget(m_conta);

    // Names the editor "dados_<key>" so campo can find it later; the returned field is not kept
    // here.
    const auto addField = [this, canvas, column](const char* key, const QString& label) {
        auto* field = new TextField(label, canvas);
        field->lineEdit()->setObjectName(QStringLiteral("dados_") + QLatin1String(key));
        column->addWidget(field);
        return field;
    };
    addField("nome", tr("Nome"));
    m_fabricante = new FabricanteDropdown(canvas);
    column->addWidget(m_fabricante);
    addField("telefones", tr("Telefones"));
    addField("endereco", tr("Endereço"));
    addField("cidade", tr("Cidade"));
    auto* coordenadas = new QHBoxLayout;
    coordenadas->setSpacing(8);
    for (const auto& [key, label] :
         {std::pair{"latitude", tr("Latitude")}, std::pair{"longitude", tr("Longitude")}}) {
        auto* field = new TextField(label, canvas);
        field->lineEdit()->setObjectName(QStringLiteral("dados_") + QLatin1String(key));
        coordenadas->addWidget(field, 1);
    }
    column->addLayout(coordenadas);
    addField("palavra_chave", tr("Palavra-chave"));
    m_observacoes = new TextAreaField(tr("Observações"), 2, canvas);
    m_observacoes->edit()->setObjectName(QStringLiteral("dados_observacoes"));
    // Tab moves to the next widget instead of typing a tab into the notes.
    m_observacoes->edit()->setTabChangesFocus(true);
    column->addWidget(m_observacoes);

    column->addWidget(makeDivider(canvas));
    column->addWidget(makeLabel(tr("Flags operacionais"), AppTheme::font(TypeStyle::titleMedium, 600),
                                colors.primaryText, canvas));
    QFont nota = AppTheme::font(TypeStyle::bodyMedium);
    nota.setPixelSize(13);
    QLabel* notaFlags = makeLabel(
        tr("Manutenção e ronda suprimem disparos. Viagem suprime intrusão, mas mantém pânico/incêndio."),
        nota, colors.secondaryText, canvas);
    notaFlags->setWordWrap(true);
    column->addWidget(notaFlags);

    // Builds one flag row: title and subtitle on the left, a toggle named "flag_<key>" on the
    // right, with the title as the toggle's buddy and the toggle named for accessibility by the
    // title.
    const auto addSwitch = [canvas, column, &colors](const char* key, const QString& titulo,
                                                     const QString& subtitulo) {
        auto* row = new QWidget(canvas);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = makeLabel(titulo, AppTheme::font(TypeStyle::bodyLarge), colors.primaryText, row);
        texts->addWidget(title);
        texts->addWidget(
            makeLabel(subtitulo, AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, row));
        rowLayout->addLayout(texts, 1);
        auto* toggle = new ToggleSwitch(row);
        toggle->setObjectName(QStringLiteral("flag_") + QLatin1String(key));
        toggle->setAccessibleName(titulo);
        title->setBuddy(toggle);
        rowLayout->addWidget(toggle);
        column->addWidget(row);
        return toggle;
    };
    m_manutencao = addSwitch("manutencao", tr("Manutenção"), tr("Sem ocorrência de alarme/desconexão"));
    // Maintenance shows amber when on, marking it apart from the other flags.
    m_manutencao->setOnColor(StateColors::amber);
    m_viagem = addSwitch("viagem", tr("Viagem"), tr("Sem intrusão; pânico e incêndio continuam"));
    m_ronda = addSwitch("ronda", tr("Ronda"), tr("Sem ocorrência de alarme (teste de ronda)"));
    m_suprimir = addSwitch("suprimir_desconexao", tr("Suprimir desconexão"),
                           tr("Não abrir ocorrência por perda de sinal"));

    m_salvar = new BusyButton(tr("Salvar dados"), QStringLiteral("filled"), canvas);
    m_salvar->setObjectName(QStringLiteral("salvarDados"));
    // Goes through pedirSalvar rather than emitting directly, so the same saving guard applies to
    // the button and to Return.
    connect(m_salvar, &QPushButton::clicked, this, &ClienteDadosTab::pedirSalvar);
    column->addSpacing(4);
    column->addWidget(m_salvar);
    column->addWidget(makeDivider(canvas));
    auto* excluir = new QPushButton(Icons::icon(QStringLiteral("delete_forever"), StateColors::red700),
                                    tr("Excluir cliente"), canvas);
    excluir->setObjectName(QStringLiteral("excluirCliente"));
    // autoDefault is off, so Return in a field never presses delete.
    excluir->setAutoDefault(false);
    excluir->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(StateColors::red700)));
    connect(excluir, &QPushButton::clicked, this, &ClienteDadosTab::excluirPedido);
    column->addWidget(excluir);
    column->addStretch(1);

    // Enter in a one-line field saves, as the form's main action.
    for (QLineEdit* edit : canvas->findChildren<QLineEdit*>()) {
        if (edit->objectName().startsWith(QLatin1String("dados_")))
            connect(edit, &QLineEdit::returnPressed, this, &ClienteDadosTab::pedirSalvar);
    }
}

QLineEdit* ClienteDadosTab::campo(const QString& key) const {
    // Example: key "cidade" finds the editor named "dados_cidade" under the scroll area's content
    // widget.
    return widget()->findChild<QLineEdit*>(QStringLiteral("dados_") + key);
}

void ClienteDadosTab::preencher(const ClienteModel& c) {
    m_conta->setText(QStringLiteral("Conta ") + c.codigo_conta);
    campo(QStringLiteral("nome"))->setText(c.nome);
    m_fabricante->setFabricante(c.fabricante);
    // Absent optional values show as empty fields.
    campo(QStringLiteral("telefones"))->setText(c.telefones.value_or(QString()));
    campo(QStringLiteral("endereco"))->setText(c.endereco.value_or(QString()));
    campo(QStringLiteral("cidade"))->setText(c.cidade.value_or(QString()));
    campo(QStringLiteral("latitude"))->setText(c.latitude.value_or(QString()));
    campo(QStringLiteral("longitude"))->setText(c.longitude.value_or(QString()));
    campo(QStringLiteral("palavra_chave"))->setText(c.palavra_chave.value_or(QString()));
    m_observacoes->setText(c.observacoes.value_or(QString()));
    m_manutencao->setChecked(c.flag_manutencao);
    m_viagem->setChecked(c.flag_viagem);
    m_ronda->setChecked(c.flag_ronda);
    m_suprimir->setChecked(c.suprimir_desconexao);
}

nlohmann::json ClienteDadosTab::dados() const {
    // Text fields pass through body::trimmed, and flags go as booleans; blank fields are still
    // sent under their keys.
    const auto texto = [this](const char* key) { return body::trimmed(campo(QLatin1String(key))->text()); };
    return {
        {"nome", texto("nome")},
        {"fabricante", m_fabricante->fabricante().toStdString()},
        {"telefones", texto("telefones")},
        {"endereco", texto("endereco")},
        {"cidade", texto("cidade")},
        {"latitude", texto("latitude")},
        {"longitude", texto("longitude")},
        {"palavra_chave", texto("palavra_chave")},
        {"observacoes", body::trimmed(m_observacoes->text())},
        {"flag_manutencao", m_manutencao->isChecked()},
        {"flag_viagem", m_viagem->isChecked()},
        {"flag_ronda", m_ronda->isChecked()},
        {"suprimir_desconexao", m_suprimir->isChecked()},
    };
}

void ClienteDadosTab::pedirSalvar() {
    // While a save is marked as running, further requests are dropped.
    if (!m_salvando)
        Q_EMIT salvarPedido();
}

void ClienteDadosTab::setSalvando(bool salvando) {
    // The owner sets this around its save, and the save button shows its busy look meanwhile.
    m_salvando = salvando;
    m_salvar->setBusy(salvando);
}

} // namespace korva
