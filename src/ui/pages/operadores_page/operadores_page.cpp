/*
 * Lists the company's operators and lets an administrator create them, edit them (name, active,
 * admin, module permissions, optional new password) or reset a password. OperadoresPage shows a
 * progress ring while a load runs, turns each loaded operator into a RecordRow, and starts a
 * coroutine for each dialog. Every coroutine checks admin first, holds a ShownGuard, and stops
 * after each await when the page is gone. OperadorDialog builds the form around a
 * PermissoesEditor, which keeps its permission set in step with its check boxes. A generation
 * counter lets only the most recent load fill the list.
 */
#include "pages/operadores_page/operadores_page.h"

#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "components/dialog_answers.h"
#include "components/dialog_wait.h"
#include "components/form_dialog.h"
#include "components/progress_ring.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "components/text_field.h"
#include "components/toggle_switch.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "errors.h"
#include "services/async.h"
#include "shell/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace korva {

namespace {

const QString kSenha = QStringLiteral("senha");
const QString kEditar = QStringLiteral("editar");

// What an administrator is told before locking themselves out.
QString avisoPropriaConta(bool perdeAdmin, bool desativa) {
    QStringList partes;
    if (perdeAdmin)
        partes << OperadoresPage::tr("Você perderá o acesso de administrador e não poderá mais gerenciar "
                                     "operadores nem permissões.");
    if (desativa)
        partes << OperadoresPage::tr("Você desativará a sua própria conta e não poderá entrar de novo até "
                                     "que outro administrador a reative.");
    partes << OperadoresPage::tr("Deseja continuar?");
    return partes.join(u' ');
}

} // namespace

// Holds its own copy of the permission set. The check boxes and the two bulk buttons write into
// it, and the dialog reads it back when confirmed.
PermissoesEditor::PermissoesEditor(OperadorPermissoes::Set permissoes, QWidget* parent)
    : QWidget(parent)
    , m_permissoes(std::move(permissoes)) {
    const AppColors& colors = AppTheme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_nota = makeLabel(tr("Administrador tem acesso a todos os módulos."),
                       AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, this);
    m_nota->setObjectName(QStringLiteral("permissoesNota"));
    m_nota->setWordWrap(true);
    m_nota->hide();
    layout->addWidget(m_nota);

    m_modulos = new QWidget(this);
    m_modulos->setObjectName(QStringLiteral("permissoesModulos"));
    auto* modulos = new QVBoxLayout(m_modulos);
    modulos->setContentsMargins(0, 0, 0, 0);
    modulos->setSpacing(0);
    modulos->addWidget(makeLabel(tr("Acesso aos módulos"), AppTheme::font(TypeStyle::bodyMedium, 600),
                                 colors.primaryText, m_modulos));
    modulos->addSpacing(6);
    // One check box per entry of the module table, kept in m_caixas by module key so the bulk
    // buttons can reach every box.
    for (const OperadorPermissoes::Modulo& modulo : OperadorPermissoes::modules()) {
        auto* caixa = new QCheckBox(modulo.label, m_modulos);
        caixa->setObjectName(QStringLiteral("modulo_") + modulo.key);
        caixa->setFont(AppTheme::font(TypeStyle::bodyMedium));
        // A module the set does not name is open.
        caixa->setChecked(m_permissoes.value(modulo.key).value_or(true));
        // Each toggle writes straight into m_permissoes, so the set the dialog returns always
        // matches the boxes with no separate sync step.
        connect(caixa, &QCheckBox::toggled, this,
                [this, key = modulo.key](bool allowed) { m_permissoes.set(key, allowed); });
        modulos->addWidget(caixa);
        m_caixas.insert(modulo.key, caixa);
    }
    modulos->addSpacing(4);
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(8);
    const auto botao = [this, botoes](const QString& texto, const QString& nome, bool allowed) {
        auto* button = new QPushButton(texto, m_modulos);
        button->setObjectName(nome);
        button->setProperty("variant", QStringLiteral("text"));
        // Enter confirms the dialog, never flips sixteen modules.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, allowed] { marcarTodos(allowed); });
        botoes->addWidget(button);
    };
    botao(tr("Marcar todos"), QStringLiteral("permissoesMarcarTodos"), true);
    botao(tr("Desmarcar todos"), QStringLiteral("permissoesDesmarcarTodos"), false);
    botoes->addStretch(1);
    modulos->addLayout(botoes);
    layout->addWidget(m_modulos);
}

// Swaps the note and the module area. The permission set itself is not touched, so switching admin
// off again shows the earlier choices.
void PermissoesEditor::setAdmin(bool admin) {
    m_nota->setVisible(admin);
    m_modulos->setVisible(!admin);
}

// Writes the set directly and blocks each box's signals while checking it. Without the blocker,
// each toggled box would write its key into the set a second time.
void PermissoesEditor::marcarTodos(bool allowed) {
    for (auto it = m_caixas.cbegin(); it != m_caixas.cend(); ++it) {
        m_permissoes.set(it.key(), allowed);
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(allowed);
    }
}

// Two layouts. A new operator gets login, name, password and admin. An existing one gets name, new
// password with confirmation, active, admin and a divider. Login exists only in the first;
// confirmation and active only in the second. answer() relies on this.
OperadorDialog::OperadorDialog(QWidget* parent, const std::optional<OperadorModel>& operador)
    : QDialog(parent) {
    setObjectName(QStringLiteral("operadorDialog"));
    const QString title = operador ? tr("Editar ") + operador->login : tr("Novo Operador");
    setMinimumWidth(420);
    const FormFrame frame = beginFormFrame(this, title);
    QWidget* column = frame.column;
    QVBoxLayout* fields = frame.fields;
    if (!operador) {
        m_login = addLine(fields, QStringLiteral("login"), tr("Login"), QString(), false);
        m_nome = addLine(fields, QStringLiteral("nome"), tr("Nome"), QString(), false);
        m_senha = addLine(fields, QStringLiteral("senha"), tr("Senha"), QString(), true);
        m_admin = addSwitch(fields, QStringLiteral("admin"), tr("Administrador"), false);
    } else {
        m_nome = addLine(fields, QStringLiteral("nome"), tr("Nome"), operador->nome, false);
        m_senha = addLine(fields, QStringLiteral("senha"), tr("Nova senha"), QString(), true);
        m_senha->setPlaceholderText(tr("Deixe em branco para não alterar"));
        m_confirmacao =
            addLine(fields, QStringLiteral("confirmacao"), tr("Confirmar nova senha"), QString(), true);
        m_ativo = addSwitch(fields, QStringLiteral("ativo"), tr("Ativo"), operador->ativo);
        m_admin = addSwitch(fields, QStringLiteral("admin"), tr("Administrador"), operador->admin);
        fields->addWidget(makeDivider(column));
    }
    // A new operator starts from the default permission set; an existing one from its own.
    m_editor = new PermissoesEditor(operador ? operador->permissoes : OperadorPermissoes::defaults(), column);
    m_editor->setObjectName(QStringLiteral("permissoesEditor"));
    fields->addWidget(m_editor);
    // Measured with the check boxes, the taller of the editor's two faces.
    finishFormFrame(this, frame, operador ? tr("Salvar") : tr("Criar"));
    // Shows the face matching the admin switch's current state, then follows every flip of the
    // switch.
    m_editor->setAdmin(m_admin->isChecked());
    connect(m_admin, &ToggleSwitch::toggled, m_editor, &PermissoesEditor::setAdmin);
}

// Returns the inner line edit, named "formField_<key>", not the TextField wrapping it.
QLineEdit* OperadorDialog::addLine(QVBoxLayout* column, const QString& key, const QString& label,
                                   const QString& text, bool password) {
    auto* field = new TextField(label, column->parentWidget());
    QLineEdit* edit = field->lineEdit();
    edit->setObjectName(QStringLiteral("formField_") + key);
    edit->setText(text);
    // Masked and never copied.
    if (password)
        field->setPassword(true);
    column->addWidget(field);
    return edit;
}

// The label is the toggle's buddy and its text becomes the toggle's accessible name.
ToggleSwitch* OperadorDialog::addSwitch(QVBoxLayout* column, const QString& key, const QString& label,
                                        bool on) {
    auto* row = new QWidget(column->parentWidget());
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* text = plainLabel(label, row);
    text->setFont(AppTheme::font(TypeStyle::bodyLarge));
    auto* toggle = new ToggleSwitch(row);
    toggle->setObjectName(QStringLiteral("formField_") + key);
    toggle->setAccessibleName(label);
    toggle->setChecked(on);
    text->setBuddy(toggle);
    rowLayout->addWidget(text, 1);
    rowLayout->addWidget(toggle);
    column->addWidget(row);
    return toggle;
}

// Fields the dialog lacks get fixed values: no login or confirmation field gives empty text, and
// no active switch gives true.
OperadorDialog::Answer OperadorDialog::answer() const {
    Answer a;
    a.login = m_login ? m_login->text() : QString();
    a.nome = m_nome->text();
    a.senha = m_senha->text();
    a.confirmacao = m_confirmacao ? m_confirmacao->text() : QString();
    a.ativo = m_ativo ? m_ativo->isChecked() : true;
    a.admin = m_admin->isChecked();
    a.permissoes = m_editor->permissoes();
    return a;
}

// Creates the dialog on the heap. The confirmed answer is captured in the finished handler into
// shared storage, which both the handler and the coroutine hold, so it outlives whichever of them
// ends first.
QCoro::Task<std::optional<OperadorDialog::Answer>>
OperadorDialog::ask(QWidget* parent, std::optional<OperadorModel> operador) {
    auto* dialog = new OperadorDialog(parent, operador);
    DialogAnswers::record(dialog->windowTitle());
    // Read while the dialog exists, and only when it was confirmed: a cancelled password is not kept.
    auto answer = std::make_shared<std::optional<Answer>>();
    connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        if (result == QDialog::Accepted)
            *answer = dialog->answer();
    });
    const int result = co_await showAndWait(dialog);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // Reached only when the dialog was accepted, so the handler has already filled the answer.
    co_return std::move(*answer);
}

OperadoresPage::OperadoresPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("OperadoresPage"));
    TopBar* bar = setupFrame(tr("Operadores e Permissões"));
    m_novo =
        bar->addAction(QStringLiteral("person_add"), tr("Novo operador"), QStringLiteral("operadoresNovo"));
    // The button and the New-key shortcut below both start _criar. _criar checks admin again, so
    // the shortcut does nothing for a non-admin.
    connect(m_novo, &QToolButton::clicked, this, [this] { detach(_criar(), "operators: create"); });
    addRefreshAction(QStringLiteral("operadoresAtualizar"));

    QVBoxLayout* layout = centredColumn();
    QWidget* column = layout->parentWidget();
    auto* area = new QWidget(column);
    m_stack = new QStackedLayout(area);
    m_carregando = centred(new ProgressRing(40), area);
    m_carregando->setObjectName(QStringLiteral("operadoresCarregando"));
    m_stack->addWidget(m_carregando);
    m_lista = new RecordListView(area);
    m_lista->setObjectName(QStringLiteral("operadoresLista"));
    m_lista->setEmptyText(tr("Nenhum operador ou sem permissão."));
    // Activating a row opens the edit dialog only for an admin. An id no longer in the loaded list
    // is ignored.
    connect(m_lista, &RecordListView::activated, this, [this](qint64 id) {
        const OperadorModel* operador = operadorOf(id);
        if (operador && isAdmin())
            detach(_editar(*operador), "operators: edit");
    });
    // Row actions arrive by key: kSenha opens the password dialog and kEditar the edit dialog. Any
    // other key does nothing.
    connect(m_lista, &RecordListView::actionTriggered, this, [this](qint64 id, const QString& action) {
        const OperadorModel* operador = operadorOf(id);
        if (!operador || !isAdmin())
            return;
        if (action == kSenha)
            detach(_alterarSenha(*operador), "operators: password");
        else if (action == kEditar)
            detach(_editar(*operador), "operators: edit");
    });
    m_stack->addWidget(m_lista);
    layout->addWidget(area, 1);

    auto* create = new QShortcut(QKeySequence::New, this);
    connect(create, &QShortcut::activated, this, [this] { detach(_criar(), "operators: create"); });

    // The flag comes with the session; a company switch fetches it again.
    connect(&services(), &AppServices::changed, this, &OperadoresPage::applyAdmin);
    // Order: row actions first, then the loading view, then the fetch. The list therefore never
    // shows rows before their actions are set.
    applyAdmin();
    render();
    refresh();
    m_lista->setFocus();
}

OperadoresPage::~OperadoresPage() = default;

void OperadoresPage::refresh() {
    detach(_load(), "operators: load");
}

// Admins read as full access. For others the numerator counts only table modules that are true or
// absent, while the denominator is kModuleCount. For example, two modules set to false out of N
// gives "login | N−2/N módulos".
QString OperadoresPage::resumo(const OperadorModel& operador) {
    if (operador.admin)
        return tr("admin — acesso total");
    qsizetype abertos = 0;
    // Counted over the module table: a module the set does not name is open, other keys do not count.
    for (const OperadorPermissoes::Modulo& modulo : OperadorPermissoes::modules())
        abertos += operador.permissoes.value(modulo.key).value_or(true) ? 1 : 0;
    return tr("%1 | %2/%3 módulos")
        .arg(operador.login, QString::number(abertos), QString::number(OperadorPermissoes::kModuleCount));
}

// Active operators get a green check, inactive ones a red cancel mark, each with a matching
// tooltip.
RecordRow OperadoresPage::rowFor(const OperadorModel& operador) {
    RecordRow row;
    row.id = operador.id;
    row.title = operador.nome;
    row.subtitle = resumo(operador);
    row.markIcon = operador.ativo ? QStringLiteral("check_circle") : QStringLiteral("cancel");
    row.markColor = operador.ativo ? StateColors::green : StateColors::red;
    row.markTooltip = operador.ativo ? tr("Ativo") : tr("Inativo");
    return row;
}

bool OperadoresPage::isAdmin() const {
    const std::optional<OperadorModel>& me = services().me();
    return me && me->admin;
}

// Does nothing when the admin state is unchanged. Otherwise it shows or hides the new button and
// gives the list two row actions for admins, none for anyone else.
void OperadoresPage::applyAdmin() {
    const bool admin = isAdmin();
    if (m_adminShown == admin)
        return;
    m_adminShown = admin;
    m_novo->setVisible(admin);
    QList<RowAction> acoes;
    if (admin) {
        acoes = {{kSenha, QStringLiteral("lock_reset"), QColor(), tr("Alterar senha")},
                 {kEditar, QStringLiteral("edit"), QColor(), tr("Editar")}};
    }
    m_lista->setActions(std::move(acoes));
}

// While loading, only the ring is shown and the rows are left as they are. Afterwards the whole
// row list is replaced.
void OperadoresPage::render() {
    m_stack->setCurrentWidget(m_loading ? m_carregando : m_lista);
    if (m_loading)
        return;
    QList<RecordRow> rows;
    rows.reserve(m_operadores.size());
    for (const OperadorModel& operador : std::as_const(m_operadores))
        rows.append(rowFor(operador));
    m_lista->setRows(std::move(rows));
}

// The pointer points into m_operadores and is valid only until the next load replaces the list.
// The handlers copy the operator into the coroutine by value.
const OperadorModel* OperadoresPage::operadorOf(qint64 id) const {
    for (const OperadorModel& operador : m_operadores) {
        if (operador.id == id)
            return &operador;
    }
    return nullptr;
}

// The generation is bumped before the await. A slower, older load that finishes after a newer one
// started is then discarded.
QCoro::Task<> OperadoresPage::_load() {
    const ShownGuard shown(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    render();
    QList<OperadorModel> operadores;
    try {
        operadores = co_await services().fetchOperadores();
    } catch (...) {
        // Refused or failed: the list reads as empty, with no message.
        operadores.clear();
    }
    // A dropped result leaves m_loading and the list to the newer load, or to the page's next
    // showing.
    if (!shown || generation != m_generation)
        co_return;
    m_operadores = std::move(operadores);
    m_loading = false;
    render();
}

QCoro::Task<> OperadoresPage::_criar() {
    if (!isAdmin())
        co_return;
    const ShownGuard shown(this);
    SnackBar& snack = snackBar();
    AppServices& app = services();
    QWidget* window = &context().window;
    const std::optional<OperadorModel> nenhum;
    const std::optional<OperadorDialog::Answer> answer = co_await OperadorDialog::ask(window, nenhum);
    if (!answer || !shown)
        co_return;
    // The password exactly as typed: a blank at its end is part of it.
    const QString login = answer->login.trimmed();
    const QString nome = answer->nome.trimmed();
    // The trimmed login and name go with the raw password. A new operator gets no confirmation
    // field and no length check. reportingFailure is given the snack bar and yields false when the
    // request failed.
    QCoro::Task<> cria =
        withoutResult(app.createOperador(answer->admin, login, nome, answer->permissoes, answer->senha));
    if (!co_await reportingFailure(snack, std::move(cria)) || !shown)
        co_return;
    // The list is reloaded only after a successful create.
    co_await _load();
}

QCoro::Task<> OperadoresPage::_editar(OperadorModel operador) {
    if (!isAdmin())
        co_return;
    const ShownGuard shown(this);
    SnackBar& snack = snackBar();
    AppServices& app = services();
    QWidget* window = &context().window;
    const std::optional<OperadorModel> alvo = operador;
    const std::optional<OperadorDialog::Answer> answer = co_await OperadorDialog::ask(window, alvo);
    if (!answer || !shown)
        co_return;
    // Unlike create, edit trims both password fields, so "  abc " is sent as "abc". A blank field
    // means the password is left unchanged.
    const QString senha = answer->senha.trimmed();
    const QString confirmacao = answer->confirmacao.trimmed();
    // A mismatch matters only when a new password is typed. An empty password with some
    // confirmation text passes, and no password is sent.
    if (!senha.isEmpty() && senha != confirmacao) {
        snack.showMessage(tr("As senhas não coincidem."));
        co_return;
    }

    const std::optional<OperadorModel>& me = app.me();
    const bool propria = me && me->id == operador.id;
    // Only turning one's own admin off, or one's own active flag off, asks for confirmation. Edits
    // to other accounts never ask.
    const bool perdeAdmin = propria && operador.admin && !answer->admin;
    const bool desativa = propria && operador.ativo && !answer->ativo;
    if (perdeAdmin || desativa) {
        const QString titulo = tr("Alterar a própria conta");
        const QString texto = avisoPropriaConta(perdeAdmin, desativa);
        const QString confirmar = tr("Continuar");
        const bool sim = co_await ConfirmDialog::ask(window, titulo, texto, confirmar);
        if (!sim || !shown)
            co_return;
    }

    // Name, active, admin and permissions are always sent. The password is added only when one was
    // given.
    nlohmann::json body = nlohmann::json::object();
    body["nome"] = answer->nome.trimmed().toStdString();
    body["ativo"] = answer->ativo;
    body["admin"] = answer->admin;
    body["permissoes"] = OperadorPermissoes::toPayload(answer->permissoes);
    if (!senha.isEmpty())
        body["senha"] = senha.toStdString();
    QCoro::Task<> atualiza = withoutResult(app.updateOperador(int(operador.id), body));
    if (!co_await reportingFailure(snack, std::move(atualiza)) || !shown)
        co_return;
    // The list is reloaded before the message is shown, and the message is skipped if the page
    // went away during the reload.
    co_await _load();
    if (!shown)
        co_return;
    snack.showMessage(senha.isEmpty() ? tr("Operador atualizado.")
                                      : tr("Operador atualizado. Senha alterada."));
}

QCoro::Task<> OperadoresPage::_alterarSenha(OperadorModel operador) {
    using Kind = FormDialog::Kind;
    if (!isAdmin())
        co_return;
    const ShownGuard shown(this);
    SnackBar& snack = snackBar();
    AppServices& app = services();
    QWidget* window = &context().window;
    const QList<FormDialog::Field> fields = {
        {QStringLiteral("nova_senha"), tr("Nova senha"), {}, {}, Kind::Password},
        {QStringLiteral("confirmar_senha"), tr("Confirmar senha"), {}, {}, Kind::Password},
    };
    const QString titulo = tr("Alterar senha — ") + operador.login;
    const QString salvar = tr("Salvar");
    const std::optional<FormDialog::Values> values = co_await FormDialog::ask(window, titulo, fields, salvar);
    if (!values || !shown)
        co_return;
    // Both values are trimmed before any check, so the length rule counts the trimmed text.
    const QString senha = values->value(QStringLiteral("nova_senha")).trimmed();
    const QString confirmacao = values->value(QStringLiteral("confirmar_senha")).trimmed();
    // The checks run in order: empty, mismatch, then fewer than 4 characters. " abc " trims to
    // "abc" (3) and is refused.
    if (senha.isEmpty()) {
        snack.showMessage(tr("Informe a nova senha."));
        co_return;
    }
    if (senha != confirmacao) {
        snack.showMessage(tr("As senhas não coincidem."));
        co_return;
    }
    if (senha.size() < 4) {
        snack.showMessage(tr("A senha deve ter pelo menos 4 caracteres."));
        co_return;
    }

    // Only the password is sent; the other fields stay as they are, and the list is not reloaded.
    nlohmann::json body = nlohmann::json::object();
    body["senha"] = senha.toStdString();
    QCoro::Task<> atualiza = withoutResult(app.updateOperador(int(operador.id), body));
    if (!co_await reportingFailure(snack, std::move(atualiza)) || !shown)
        co_return;
    // The company the operator types at login is the one this session works in.
    const std::optional<OperadorModel>& me = app.me();
    // A missing or empty company slug shows as a dash.
    const QString empresa =
        me && me->empresa_slug && !me->empresa_slug->isEmpty() ? *me->empresa_slug : QStringLiteral("—");
    // For login "op1" in company "emp1" this reads: Senha de op1 alterada. Para entrar:
    // Empresa="emp1" · Usuário="op1". It stays on screen for 6 seconds.
    snack.showMessage(tr("Senha de %1 alterada. Para entrar: Empresa=\"%2\" · Usuário=\"%1\".")
                          .arg(operador.login, empresa),
                      std::chrono::milliseconds(6000));
}

} // namespace korva
