/*
 * Shows whether a client's alarm panel is online and which of the passwords that remote commands
 * need are on record, stores those passwords and sends remote arm or disarm. load fetches the
 * status into m_status. salvarSenhas and enviarComando each call load after the server accepts, so
 * the screen shows what holds afterwards. render tears the column down and rebuilds it from
 * m_loading, m_saving, m_commanding and m_status on every change, reusing the same three password
 * fields. Each coroutine holds a ShownGuard and checks it after every await before touching
 * widgets or flags.
 */
#include "pages/live_cliente_detalhe_page/cliente_central_tab.h"

#include "app_state/app_services.h"
#include "components/busy_button.h"
#include "components/comando_remoto.h"
#include "components/progress_ring.h"
#include "components/snack_bar.h"
#include "components/text_field.h"
#include "components/ui_helpers.h"
#include "errors.h"
#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/page.h"
#include "shell/theme.h"
#include "shell/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>

namespace korva {

namespace {

// Widest the scrolling column may grow, in pixels.
constexpr int kClienteCentralMaxWidth = 720;
// How long validation and success messages stay on the snack bar: 4000 ms.
constexpr std::chrono::milliseconds kAviso{4000};

// One status line: an icon and its text in the same colour.
class StatusChip : public QWidget {
public:
    StatusChip(const QString& icon, const QString& text, const QColor& color, QWidget* parent)
        : QWidget(parent) {
        // The icon name is also kept as the dynamic property "icone", since a pixmap alone does
        // not tell which icon it shows.
        setProperty("icone", icon);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* iconLabel = plainLabel(this);
        iconLabel->setObjectName(QStringLiteral("chipIcone"));
        iconLabel->setPixmap(Icons::pixmap(icon, color, 20));
        iconLabel->setFixedSize(20, 20);
        row->addWidget(iconLabel);
        QLabel* label = makeLabel(text, AppTheme::font(TypeStyle::bodyMedium, 500), color, this);
        label->setObjectName(QStringLiteral("chipTexto"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
    }
};

// A wrapping 13 px note in the given colour, named so it can be found by object name.
QLabel* nota(const QString& text, const QColor& color, const QString& objectName, QWidget* parent) {
    QFont font = AppTheme::font(TypeStyle::bodyMedium);
    font.setPixelSize(13);
    QLabel* label = makeLabel(text, font, color, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// Section heading in bold title type and the primary text colour.
QLabel* secao(const QString& text, QWidget* parent) {
    return makeLabel(text, AppTheme::font(TypeStyle::titleMedium, 700), AppTheme::current().primaryText,
                     parent);
}

TextField* campoSenha(const QString& label, const QString& objectName, QWidget* parent) {
    auto* field = new TextField(label, parent);
    field->setPassword(true);
    // The field and its editor answer to the same name.
    field->setObjectName(objectName);
    field->lineEdit()->setObjectName(objectName);
    // Panel passwords are digits; keep them out of any on-screen keyboard's suggestions.
    field->lineEdit()->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhSensitiveData |
                                           Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return field;
}

// Counts only ASCII 0 to 9, so "12a456" gives 5; salvarSenhas requires exactly 6 for the remote
// access password.
qsizetype digitos(const QString& text) {
    qsizetype count = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++count;
    }
    return count;
}

} // namespace

ClienteCentralTab::ClienteCentralTab(UiContext& context, qint64 clienteId, QString fabricante,
                                     QString codigoConta, QWidget* parent)
    : QScrollArea(parent)
    , m_context(context)
    , m_clienteId(clienteId)
    , m_fabricante(std::move(fabricante))
    , m_codigoConta(std::move(codigoConta)) {
    setObjectName(QStringLiteral("tabCentral"));
    m_column = scrollingColumn(this, kClienteCentralMaxWidth);
    QWidget* column = m_column->parentWidget();

    m_senhaAcessoRemoto =
        campoSenha(tr("Senha acesso remoto (6 díg.)"), QStringLiteral("senhaAcessoRemoto"), column);
    QLineEdit* acesso = m_senhaAcessoRemoto->lineEdit();
    // maxLength and the \d{0,6} validator together cap input at six digits while still accepting
    // partial input as it is typed.
    acesso->setMaxLength(6);
    acesso->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), acesso));
    acesso->setInputMethodHints(acesso->inputMethodHints() | Qt::ImhDigitsOnly);
    m_senhaMaster = campoSenha(tr("Senha master"), QStringLiteral("senhaMaster"), column);
    m_senhaInstalador =
        campoSenha(tr("Senha instalador (alternativa)"), QStringLiteral("senhaInstalador"), column);
    // The fields stay hidden until render places them in the column; Return in any of them saves.
    for (TextField* field : {m_senhaAcessoRemoto, m_senhaMaster, m_senhaInstalador}) {
        field->hide();
        connect(field->lineEdit(), &QLineEdit::returnPressed, this,
                [this] { detach(salvarSenhas(), "client panel: save passwords"); });
    }

    // The first status load starts at construction; m_loading already starts true, so nothing else
    // is shown before it.
    detach(load(), "client panel: load");
}

ClienteCentralTab::~ClienteCentralTab() = default;

bool ClienteCentralTab::isIntelbras() const {
    // Exactly as recorded, only the case ignored: " intelbras" is another manufacturer's text.
    return m_fabricante.toLower() == QLatin1String("intelbras");
}

bool ClienteCentralTab::passwordsReady() const {
    // Ready only when the status reads ok and both the remote access password and the operation
    // password are on record.
    return m_status && m_status->ok && m_status->tem_acesso_remoto && m_status->tem_senha_operacao;
}

bool ClienteCentralTab::comandoPermitido() const {
    // False while a command is in flight, so render disables both command buttons until it ends.
    return !m_commanding && isIntelbras() && m_status && m_status->comando_remoto_disponivel &&
           passwordsReady();
}

QCoro::Task<> ClienteCentralTab::load() {
    const ShownGuard shown(this);
    // Only the load holding the newest number may write m_status and end the loading state.
    const quint64 geracao = ++m_loadGeneration;
    m_loading = true;
    render();
    AppServices& app = m_context.services;
    std::optional<ClienteSenhasStatusModel> status;
    std::exception_ptr falha;
    try {
        status = co_await app.fetchClienteSenhasStatus(int(m_clienteId));
    } catch (...) {
        // The exception is kept and turned into a message only after the guard and generation
        // checks pass.
        falha = std::current_exception();
    }
    if (!shown || geracao != m_loadGeneration)
        co_return;
    // A failed reload keeps what was known before.
    if (status)
        m_status = std::move(status);
    else
        m_context.snackBar.showError(errorText(falha));
    m_loading = false;
    render();
}

QCoro::Task<> ClienteCentralTab::enviarComando(bool armar) {
    const ShownGuard shown(this);
    // Checked again here, as the buttons' enabled state was fixed at the last render.
    if (!comandoPermitido())
        co_return;
    m_commanding = true;
    render();
    AppServices& app = m_context.services;
    std::exception_ptr falha;
    try {
        const nlohmann::json resultado = co_await app.comandoRemoto(int(m_clienteId), armar);
        if (shown) {
            showComandoRemotoSnackBar(m_context.snackBar, resultado);
            // The panel's state changed (or the refusal told why): show what holds now.
            co_await load();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!shown)
        co_return;
    if (falha)
        m_context.snackBar.showError(errorText(falha));
    m_commanding = false;
    render();
}

QCoro::Task<> ClienteCentralTab::salvarSenhas() {
    const ShownGuard shown(this);
    // Stops a second save while one is running, whether it comes from the button or from Return in
    // a field.
    if (m_saving)
        co_return;
    const QString acesso = m_senhaAcessoRemoto->text().trimmed();
    const QString master = m_senhaMaster->text().trimmed();
    const QString instalador = m_senhaInstalador->text().trimmed();
    // Empty fields leave the stored password as it is.
    nlohmann::json corpo = nlohmann::json::object();
    if (!acesso.isEmpty())
        corpo["senha_acesso_remoto"] = acesso.toStdString();
    if (!master.isEmpty())
        corpo["senha_master"] = master.toStdString();
    if (!instalador.isEmpty())
        corpo["senha_instalador"] = instalador.toStdString();
    SnackBar& snackBar = m_context.snackBar;
    if (corpo.empty()) {
        snackBar.showMessage(tr("Preencha ao menos um campo de senha para salvar."), kAviso);
        co_return;
    }
    // Example: "12345" has 5 digits, so the message shows and nothing is sent; a save with only
    // the master password skips this check.
    if (!acesso.isEmpty() && digitos(acesso) != 6) {
        snackBar.showMessage(tr("Senha de acesso remoto deve ter 6 dígitos."), kAviso);
        co_return;
    }
    m_saving = true;
    render();
    AppServices& app = m_context.services;
    std::exception_ptr falha;
    try {
        co_await app.updateCliente(int(m_clienteId), corpo);
        if (shown) {
            // The typed passwords are cleared only once the server accepts them, before the reload
            // that updates the "cadastrada" hints.
            for (TextField* field : {m_senhaAcessoRemoto, m_senhaMaster, m_senhaInstalador})
                field->lineEdit()->clear();
            co_await load();
            if (shown)
                snackBar.showMessage(tr("Senhas salvas."), kAviso);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!shown)
        co_return;
    // On failure the typed passwords stay, to be corrected and sent again.
    if (falha)
        snackBar.showError(errorText(falha));
    m_saving = false;
    render();
}

void ClienteCentralTab::render() {
    QWidget* column = m_column->parentWidget();
    // The three persistent fields are taken out of the layout before the column is cleared, so
    // only the per-render widgets go and the fields, with what was typed, are put back further
    // down.
    const QList<TextField*> campos = {m_senhaAcessoRemoto, m_senhaMaster, m_senhaInstalador};
    // The field the operator is typing in gets the keyboard back after the rebuild.
    for (TextField* field : campos) {
        if (field->lineEdit()->hasFocus())
            m_campoComFoco = field->lineEdit();
        m_column->removeWidget(field);
        field->hide();
    }
    detalhe::clearLayout(m_column);

    // While loading only a spinner shows; this return also skips the focus restore, so the
    // remembered field keeps its claim until the next full render.
    if (m_loading) {
        QWidget* box = centred(new ProgressRing(32), column);
        box->setObjectName(QStringLiteral("centralCarregando"));
        m_column->addWidget(box, 1);
        return;
    }

    const AppColors& colors = AppTheme::current();
    const bool prontas = passwordsReady();

    QLabel* conta = makeLabel(tr("Conta ") + m_codigoConta, AppTheme::font(TypeStyle::titleLarge),
                              colors.primaryText, column);
    conta->setObjectName(QStringLiteral("centralConta"));
    m_column->addWidget(conta);

    // With no status known, as after a failed first load, no status chips are shown.
    if (m_status) {
        auto* conexao = m_status->online
                            ? new StatusChip(QStringLiteral("cloud_done"), tr("Central online"),
                                             StateColors::green, column)
                            : new StatusChip(QStringLiteral("cloud_off"), tr("Central desconectada"),
                                             StateColors::deepOrange, column);
        conexao->setObjectName(QStringLiteral("chipConexao"));
        m_column->addWidget(conexao);
        auto* senhas = prontas
                           ? new StatusChip(QStringLiteral("lock_open"), tr("Senhas OK para comando remoto"),
                                            StateColors::green, column)
                           : new StatusChip(QStringLiteral("lock"), tr("Senhas incompletas"),
                                            StateColors::red700, column);
        senhas->setObjectName(QStringLiteral("chipSenhas"));
        m_column->addWidget(senhas);
        // The server's error text shows only while the passwords are incomplete.
        if (!m_status->erro.isEmpty() && !prontas)
            m_column->addWidget(
                nota(m_status->erro, StateColors::red700, QStringLiteral("centralErro"), column));
    }

    m_column->addWidget(makeDivider(column));
    m_column->addWidget(secao(tr("Senhas da central"), column));
    m_column->addWidget(nota(tr("Mesmas senhas configuradas na central Intelbras (receptor IP e AMT). "
                                "Deixe em branco os campos que não deseja alterar."),
                             colors.secondaryText, QStringLiteral("centralNotaSenhas"), column));

    const bool temAcesso = m_status && m_status->tem_acesso_remoto;
    const bool temMaster = m_status && m_status->tem_master;
    const bool temInstalador = m_status && m_status->tem_instalador;
    // The hints tell only whether each password is on record, never its value.
    m_senhaAcessoRemoto->setHint(temAcesso ? tr("•••••• cadastrada") : tr("Ex.: 580713"));
    m_senhaMaster->setHint(temMaster ? tr("•••• cadastrada") : tr("Arme / desarme"));
    m_senhaInstalador->setHint(temInstalador ? tr("•••• cadastrada") : tr("Se master vazia"));
    for (TextField* field : campos) {
        m_column->addWidget(field);
        field->show();
    }

    auto* salvar = new BusyButton(tr("Salvar senhas"), QStringLiteral("filled"), column);
    salvar->setObjectName(QStringLiteral("salvarSenhas"));
    salvar->setLeadingIcon(QStringLiteral("save"));
    salvar->setBusy(m_saving, tr("Salvando…"));
    connect(salvar, &QPushButton::clicked, this,
            [this] { detach(salvarSenhas(), "client panel: save passwords"); });
    m_column->addWidget(salvar, 0, Qt::AlignLeft);

    m_column->addWidget(makeDivider(column));
    m_column->addWidget(secao(tr("Comando remoto"), column));
    m_column->addWidget(nota(isIntelbras() ? tr("Usa a conexão TCP ativa da central na porta 9884.")
                                           : tr("Comando remoto disponível apenas para Intelbras."),
                             colors.secondaryText, QStringLiteral("centralNotaComando"), column));

    auto* botoes = new QWidget(column);
    auto* linha = new QHBoxLayout(botoes);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(12);
    // Worked out once per render and given to both buttons.
    const bool permitido = comandoPermitido();
    const auto botao = [&](const QString& texto, const QString& variante, const QString& icone,
                           const QString& nome, bool armar) {
        auto* button = new BusyButton(texto, variante, botoes);
        button->setObjectName(nome);
        button->setLeadingIcon(icone);
        // Enter in a field never sends a command.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setEnabled(permitido);
        connect(button, &QPushButton::clicked, this, [this, armar] {
            detach(enviarComando(armar), armar ? "client panel: remote arm" : "client panel: remote disarm");
        });
        linha->addWidget(button, 1);
    };
    botao(tr("Armar"), QStringLiteral("filled"), QStringLiteral("lock"), QStringLiteral("armar"), true);
    botao(tr("Desarmar"), QStringLiteral("outlined"), QStringLiteral("lock_open"), QStringLiteral("desarmar"),
          false);
    m_column->addWidget(botoes);

    // Rebuilt on every render and visible only while a command is in flight.
    auto* progresso = new QProgressBar(column);
    progresso->setObjectName(QStringLiteral("comandoProgresso"));
    progresso->setRange(0, 0);
    progresso->setTextVisible(false);
    progresso->setFixedHeight(4);
    m_column->addWidget(progresso);
    progresso->setVisible(m_commanding);

    // Asks the operator to wait only when the panel is Intelbras and the status reports remote
    // commands as unavailable.
    if (m_status && !m_status->comando_remoto_disponivel && isIntelbras())
        m_column->addWidget(nota(tr("Aguarde a central ficar online na aba Conexões."), colors.secondaryText,
                                 QStringLiteral("centralNotaOnline"), column));
    if (m_status && !prontas)
        m_column->addWidget(nota(tr("Cadastre acesso remoto (6 dígitos) e senha master ou instalador."),
                                 colors.secondaryText, QStringLiteral("centralNotaCadastro"), column));
    m_column->addStretch(1);

    // Focus goes back to the field that had it before the rebuild, and the record is cleared so a
    // later render does not take focus again.
    if (m_campoComFoco) {
        m_campoComFoco->setFocus();
        m_campoComFoco = nullptr;
    }
}

} // namespace korva
