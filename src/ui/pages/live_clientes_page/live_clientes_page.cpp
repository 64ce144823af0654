/*
 * Lists the clients held by AppServices and redraws whenever AppServices emits changed. Refresh,
 * search, creation and deletion only call AppServices, and the rows follow through render reading
 * services().clientes(). Each row carries its client's id, which clienteOf looks up in that shared
 * list. A context request opens a bottom sheet with arm, disarm and delete; deletion from any path
 * goes through confirmarExclusao.
 */
#include "pages/live_clientes_page/live_clientes_page.h"
#include "components/ui_helpers.h"

#include "app_state/app_services.h"
#include "components/bottom_sheet.h"
#include "components/comando_remoto.h"
#include "components/confirm_dialog.h"
#include "components/form_dialog.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "components/text_field.h"
#include "components/top_bar.h"
#include "config/route_paths.h"
#include "models/fabricantes.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace korva {

namespace {
// The action id shared by setActions and the actionTriggered filter.
const QString kExcluir = QStringLiteral("excluir");
} // namespace

LiveClientesPage::LiveClientesPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveClientesPage"));
    const AppColors& colors = AppTheme::current();
    TopBar* bar = setupFrame(tr("Clientes"));
    // This button, the floating button and the New shortcut all start criarCliente.
    auto* novo = new QPushButton(Icons::icon(QStringLiteral("person_add"), colors.accent), tr("Novo"), bar);
    novo->setObjectName(QStringLiteral("clientesNovo"));
    novo->setProperty("variant", QStringLiteral("text"));
    novo->setToolTip(tr("Novo cliente (Ctrl+N)"));
    connect(novo, &QPushButton::clicked, this, [this] { detach(criarCliente(), "clients: create"); });
    bar->addWidget(novo);

    QVBoxLayout* layout = centredColumn();
    QWidget* column = layout->parentWidget();

    auto* busca = new TextField(tr("Buscar cliente"), column);
    m_busca = busca->lineEdit();
    m_busca->setObjectName(QStringLiteral("clientesBusca"));
    // The trailing slot holds the search icon instead of a clear button.
    m_busca->setClearButtonEnabled(false);
    QAction* lupa = m_busca->addAction(Icons::icon(QStringLiteral("search"), colors.secondaryText),
                                       QLineEdit::TrailingPosition);
    lupa->setObjectName(QStringLiteral("clientesBuscar"));
    lupa->setToolTip(tr("Buscar"));
    connect(lupa, &QAction::triggered, this, &LiveClientesPage::buscar);
    // A search runs only on Enter or the icon, not while typing.
    connect(m_busca, &QLineEdit::returnPressed, this, &LiveClientesPage::buscar);
    layout->addWidget(busca);

    m_lista = new RecordListView(column);
    m_lista->setObjectName(QStringLiteral("clientesLista"));
    m_lista->setActions(
        {{kExcluir, QStringLiteral("delete_outline"), StateColors::red, tr("Excluir cliente")}});
    m_lista->setEmptyText(tr("Nenhum cliente encontrado."));
    connect(m_lista, &RecordListView::activated, this, &LiveClientesPage::abrir);
    connect(m_lista, &RecordListView::contextRequested, this, [this](qint64 id) { mostrarAcoes(id); });
    // An id that is no longer in the shared list is ignored; the client is passed on by value.
    const auto excluir = [this](qint64 id) {
        if (const ClienteModel* cliente = clienteOf(id))
            detach(confirmarExclusao(*cliente), "clients: delete");
    };
    connect(m_lista, &RecordListView::deleteRequested, this, excluir);
    connect(m_lista, &RecordListView::actionTriggered, this, [excluir](qint64 id, const QString& action) {
        if (action == kExcluir)
            excluir(id);
    });
    layout->addWidget(m_lista, 1);

    m_fab =
        addFloatingButton(QStringLiteral("person_add"), tr("Novo cliente"), QStringLiteral("clientesFab"));
    connect(m_fab, &QPushButton::clicked, this, [this] { detach(criarCliente(), "clients: create"); });

    // The standard Find shortcut focuses the search field and selects its text for replacing.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_busca->setFocus(Qt::ShortcutFocusReason);
        m_busca->selectAll();
    });
    auto* create = new QShortcut(QKeySequence::New, this);
    connect(create, &QShortcut::activated, this, [this] { detach(criarCliente(), "clients: create"); });

    // render runs on every change signal but returns early when the list is the same.
    connect(&services(), &AppServices::changed, this, &LiveClientesPage::render);
    render();
    // The first load fetches every client, with no search applied.
    refresh();
    m_lista->setFocus();
}

LiveClientesPage::~LiveClientesPage() = default;

void LiveClientesPage::refresh() {
    // F5 and the first show: the whole list, whatever the search field holds.
    detach(withoutResult(reportingFailure(snackBar(), withoutResult(services().fetchClientes()))),
           "clients: load");
}

void LiveClientesPage::buscar() {
    // The text as typed: the server decides how it matches.
    detach(
        withoutResult(reportingFailure(snackBar(), withoutResult(services().fetchClientes(m_busca->text())))),
        "clients: search");
}

RecordRow LiveClientesPage::rowFor(const ClienteModel& c) {
    RecordRow row;
    row.id = c.id;
    row.title = c.nome;
    // The manufacturer as stored (its key), not its label.
    row.subtitle = QStringLiteral("Conta ") + c.codigo_conta + QStringLiteral(" | ") + c.fabricante +
                   QStringLiteral(" | ") + c.cidade.value_or(QString());
    // The green lock appears only for a non-empty alarm status, and its tooltip shows that status.
    if (c.status_alarme && !c.status_alarme->isEmpty()) {
        row.markIcon = QStringLiteral("lock");
        row.markColor = StateColors::green;
        row.markTooltip = *c.status_alarme;
    }
    return row;
}

// Also used by the client detail page, so both ask the same question.
QString LiveClientesPage::textoExclusao(const ClienteModel& c) {
    return QStringLiteral("Excluir \"") + c.nome + QStringLiteral("\" (conta ") + c.codigo_conta +
           QStringLiteral(")? Esta ação não pode ser desfeita.");
}

void LiveClientesPage::render() {
    const QList<ClienteModel>& clientes = services().clientes();
    // m_shown shares the last drawn list's buffer; under implicit sharing any change to the
    // AppServices list detaches it, so the same buffer and size mean nothing changed. An empty
    // list always redraws.
    if (!m_shown.isEmpty() && clientes.constData() == m_shown.constData() &&
        clientes.size() == m_shown.size())
        return;
    m_shown = clientes;
    QList<RecordRow> rows;
    rows.reserve(clientes.size());
    for (const ClienteModel& c : clientes)
        rows.append(rowFor(c));
    m_lista->setRows(std::move(rows));
}

void LiveClientesPage::abrir(qint64 id) {
    // An activation that reaches this page while another page is shown is ignored.
    if (isShownPage())
        router().go(routes::liveClienteDetalhe(id));
}

// Returns a pointer into services().clientes(); it stays valid only while that list is unchanged,
// so callers copy the client.
const ClienteModel* LiveClientesPage::clienteOf(qint64 id) const {
    for (const ClienteModel& c : services().clientes()) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

void LiveClientesPage::mostrarAcoes(qint64 id) {
    const ClienteModel* found = clienteOf(id);
    if (!found)
        return;
    // Copied so the delete handler below keeps the client after the shared list changes.
    const ClienteModel cliente = *found;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("clienteAcoes"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);
    auto* nome = plainLabel(cliente.nome, content);
    QFont nomeFont = AppTheme::font(TypeStyle::titleMedium, 700);
    nomeFont.setPixelSize(18);
    nome->setFont(nomeFont);
    layout->addWidget(nome);
    auto* comandos = new QHBoxLayout;
    comandos->setSpacing(12);
    auto* armar = new QPushButton(tr("Armar"), content);
    armar->setObjectName(QStringLiteral("acoesArmar"));
    armar->setProperty("variant", QStringLiteral("filled"));
    auto* desarmar = new QPushButton(tr("Desarmar"), content);
    desarmar->setObjectName(QStringLiteral("acoesDesarmar"));
    // Never the default: Enter must not disarm a site.
    armar->setAutoDefault(false);
    desarmar->setAutoDefault(false);
    comandos->addWidget(armar, 1);
    comandos->addWidget(desarmar, 1);
    layout->addLayout(comandos);
    auto* excluir = new QPushButton(Icons::icon(QStringLiteral("delete_forever"), StateColors::red700),
                                    tr("Excluir cliente"), content);
    excluir->setObjectName(QStringLiteral("acoesExcluir"));
    excluir->setAutoDefault(false);
    excluir->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(StateColors::red700)));
    layout->addWidget(excluir);

    BottomSheet* sheet = BottomSheet::open(&context().window, content);
    // guard becomes null once the sheet is destroyed; the handlers and the command coroutine test
    // it.
    QPointer<BottomSheet> guard(sheet);
    SnackBar& snack = snackBar();
    AppServices& app = services();
    const auto comando = [guard, &snack, &app, id](bool arm) {
        // The buttons stay enabled; only the answer that finds the sheet open is shown.
        detach(
            [](QPointer<BottomSheet> sheet, SnackBar& snack, AppServices& app, qint64 id,
               bool arm) -> QCoro::Task<> {
                // The sheet is checked after the answer arrives; if it is gone, the result is
                // dropped without a message.
                const nlohmann::json result = co_await app.comandoRemoto(int(id), arm);
                if (!sheet)
                    co_return;
                sheet->close();
                showComandoRemotoSnackBar(snack, result);
            }(guard, snack, app, id, arm),
            "clients: remote command");
    };
    // Connected with the sheet as context, so these connections end with the sheet.
    connect(armar, &QPushButton::clicked, sheet, [comando] { comando(true); });
    connect(desarmar, &QPushButton::clicked, sheet, [comando] { comando(false); });
    // The sheet closes before the confirmation dialog opens.
    connect(excluir, &QPushButton::clicked, sheet, [this, guard, cliente] {
        if (guard)
            guard->close();
        detach(confirmarExclusao(cliente), "clients: delete");
    });
    armar->setFocus();
}

// Takes the client by value so it survives list changes while the dialog is open.
QCoro::Task<> LiveClientesPage::confirmarExclusao(ClienteModel cliente) {
    const ShownGuard shown(this);
    QWidget* window = &context().window;
    SnackBar& snack = snackBar();
    AppServices& app = services();
    const bool sim = co_await ConfirmDialog::ask(window, tr("Excluir cliente"), textoExclusao(cliente));
    // The delete runs even if the page stops being shown; only the success message needs it shown.
    if (!sim)
        co_return;
    // The list reloads without the search: every client shows again.
    const bool ok = co_await reportingFailure(snack, app.deleteCliente(int(cliente.id)));
    if (ok && shown)
        snack.showMessage(QStringLiteral("Cliente ") + cliente.nome + QStringLiteral(" excluído."));
}

QCoro::Task<> LiveClientesPage::criarCliente() {
    using Kind = FormDialog::Kind;
    const ShownGuard shown(this);
    SnackBar& snack = snackBar();
    AppServices& app = services();
    // The manufacturer starts at Fabricantes::padrao(), and the remote-access password is limited
    // to 6 characters.
    const QList<FormDialog::Field> fields = {
        {QStringLiteral("codigo_conta"), tr("Código conta")},
        {QStringLiteral("nome"), tr("Nome")},
        {QStringLiteral("mac"), tr("MAC (Intelbras/JFL Active)"), {}, {}, Kind::MacAddress},
        {QStringLiteral("fabricante"), tr("Fabricante"), Fabricantes::padrao(), {}, Kind::Fabricante},
        {QStringLiteral("senhas"), tr("Senhas da central (opcional)"), {}, {}, Kind::Heading},
        {QStringLiteral("senha_acesso_remoto"), tr("Acesso remoto (6 díg.)"), {}, {}, Kind::Password, 6},
        {QStringLiteral("senha_master"), tr("Senha master"), {}, {}, Kind::Password},
    };
    const std::optional<FormDialog::Values> values =
        co_await FormDialog::ask(&context().window, tr("Novo Cliente"), fields, tr("Criar"));
    if (!values)
        co_return;
    // Each answer is trimmed before use.
    const auto value = [&values](const char* key) { return values->value(QLatin1String(key)).trimmed(); };
    // An empty manufacturer falls back to the default one.
    const QString fabricante = value("fabricante").isEmpty() ? Fabricantes::padrao() : value("fabricante");
    // Empty MAC and passwords are left out by AppServices; the list reloads and redraws by itself.
    co_await reportingFailure(
        snack, withoutResult(app.createCliente(value("codigo_conta"), fabricante, value("mac"), value("nome"),
                                               value("senha_acesso_remoto"), value("senha_master"))));
    // The guard is held for the whole call but never tested here.
    Q_UNUSED(shown);
}

} // namespace korva
