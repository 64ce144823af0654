/*
 * Edits one service order and manages its attachments. The constructor builds a stack of three
 * views (spinner, "not found", scrolling form with attachment list), a floating Save button with
 * Ctrl+S, and starts _load when the route has an id. _load fetches the order, fills the form, then
 * awaits _carregarAnexos, whose failure is shown separately from the form. Save, upload, download
 * and delete are coroutines that check a ShownGuard after each wait and drop their results once
 * the page is gone. Only one transfer runs at a time: m_transfer points at a Transfer in the
 * running coroutine's frame, and setTransfer shows its progress and disables upload.
 */
#include "pages/live_ordem_detalhe_page/live_ordem_detalhe_page.h"

#include "app_state/app_services.h"
#include "components/busy_button.h"
#include "components/confirm_dialog.h"
#include "components/notice_card.h"
#include "components/progress_ring.h"
#include "components/record_list_view.h"
#include "components/select_field.h"
#include "components/snack_bar.h"
#include "components/status_chip.h"
#include "components/text_area_field.h"
#include "components/text_field.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "errors.h"
#include "models/payload_values.h"
#include "pages/live_ordens_page/ordem_status.h"
#include "platform/file_dialogs.h"
#include "services/async.h"
#include "services/saved_files.h"
#include "services/transfer.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

namespace {
// These keys are used both when registering the row actions and when matching actionTriggered.
const QString kBaixar = QStringLiteral("baixar");
const QString kLiveOrdemDetalheExcluir = QStringLiteral("excluir");

// Input that is not an array gives an empty list, and items that are not objects are skipped.
QList<nlohmann::json> objectsOfOrdem(const nlohmann::json& list) {
    QList<nlohmann::json> objects;
    if (list.is_array()) {
        for (const nlohmann::json& item : list) {
            if (item.is_object())
                objects.append(item);
        }
    }
    return objects;
}

// The attachment's name as the server gave it, reduced to a plain file name ("anexo" when
// nothing is left): it is shown, and it is the name the save dialog suggests.
QString nomeDoAnexo(const nlohmann::json& anexo) {
    return safeFileName(payload::text(anexo, "nome_arquivo"));
}

// Only an integer id counts. Any other value gives nullopt, so the row shows id 0 and anexoOf
// never finds that attachment.
std::optional<int> idDoAnexo(const nlohmann::json& anexo) {
    const nlohmann::json& id = payload::member(anexo, "id");
    if (!id.is_number_integer())
        return std::nullopt;
    return int(id.get<qint64>());
}

// The downloaded copy into the chosen file, replaced whole or not at all.
void copiarPara(QFile& origem, const QString& destino) {
    // QSaveFile writes elsewhere and replaces the destination only on commit, so a failure
    // part-way leaves an existing file as it was.
    QSaveFile file(destino);
    if (!file.open(QIODevice::WriteOnly))
        throw KorvaError(QStringLiteral("Não foi possível gravar o arquivo: ") + file.errorString());
    // The download left the position at the end of the temporary file, so it must be rewound
    // before copying.
    origem.seek(0);
    while (!origem.atEnd()) {
        // The file is copied in 1 MiB chunks. An empty read counts as a failure only when the
        // device reports an error.
        const QByteArray chunk = origem.read(1 << 20);
        if (chunk.isEmpty() && origem.error() != QFileDevice::NoError)
            throw KorvaError(QStringLiteral("Não foi possível ler o arquivo baixado: ") +
                             origem.errorString());
        if (file.write(chunk) != chunk.size())
            throw KorvaError(QStringLiteral("Não foi possível gravar o arquivo: ") + file.errorString());
    }
    if (!file.commit())
        throw KorvaError(QStringLiteral("Não foi possível gravar o arquivo: ") + file.errorString());
}

// The exception is rethrown only to test its type: true for CancelledError, false for anything
// else. This tells a cancelled transfer apart from a real failure.
bool cancelado(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

LiveOrdemDetalhePage::LiveOrdemDetalhePage(UiContext& context, const RouteParams& params, QWidget* parent)
    : Page(context, parent)
    , m_id(params.intParam(QStringLiteral("id"))) {
    setObjectName(QStringLiteral("LiveOrdemDetalhePage"));
    // Accepting drops enables the dragEnterEvent and dropEvent handlers below, which upload
    // dropped files.
    setAcceptDrops(true);
    setupFrame(tr("Ordem de Serviço"));
    // Kept so render can hide it when there is no order to reload.
    m_atualizar = addRefreshAction(QStringLiteral("ordemAtualizar"));
    const AppColors& colors = AppTheme::current();

    m_stack = new QStackedLayout(body());
    m_carregando = centred(new ProgressRing(40), body());
    m_carregando->setObjectName(QStringLiteral("ordemCarregando"));
    m_stack->addWidget(m_carregando);
    QLabel* ausente = makeLabel(tr("Ordem não encontrada."), AppTheme::font(TypeStyle::bodyLarge),
                                colors.secondaryText, body());
    ausente->setAlignment(Qt::AlignCenter);
    m_ausente = centred(ausente, body());
    m_ausente->setObjectName(QStringLiteral("ordemAusente"));
    m_stack->addWidget(m_ausente);

    auto* scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("ordemConteudo"));
    m_conteudo = scroll;
    QVBoxLayout* layout = scrollingColumn(scroll, 760);
    QWidget* column = layout->parentWidget();
    layout->setSpacing(16);

    // 1. The header card.
    auto* cabecalho = new QFrame(column);
    cabecalho->setObjectName(QStringLiteral("ordemCabecalho"));
    cabecalho->setStyleSheet(
        QStringLiteral("QFrame#ordemCabecalho { background: %1; border: 1px solid %2;"
                       " border-radius: 12px; }")
            .arg(AppTheme::css(colors.secondaryBackground), AppTheme::css(colors.outlineVariant)));
    auto* cabecalhoLayout = new QHBoxLayout(cabecalho);
    cabecalhoLayout->setContentsMargins(16, 16, 16, 16);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(6);
    QFont clienteFont = AppTheme::font(TypeStyle::titleLarge, 700);
    clienteFont.setPixelSize(20);
    m_cliente = makeLabel(QString(), clienteFont, colors.primaryText, cabecalho);
    m_cliente->setObjectName(QStringLiteral("ordemCliente"));
    m_cliente->setWordWrap(true);
    textos->addWidget(m_cliente);
    m_datas = makeLabel(QString(), AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, cabecalho);
    m_datas->setObjectName(QStringLiteral("ordemDatas"));
    m_datas->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textos->addWidget(m_datas);
    cabecalhoLayout->addLayout(textos, 1);
    m_chip = new StatusChip(cabecalho);
    m_chip->setObjectName(QStringLiteral("ordemStatusChip"));
    cabecalhoLayout->addWidget(m_chip, 0, Qt::AlignTop);
    layout->addWidget(cabecalho);

    // 2. The form.
    m_motivo = new TextField(tr("Motivo"), column);
    m_motivo->lineEdit()->setObjectName(QStringLiteral("ordemMotivo"));
    layout->addWidget(m_motivo);
    m_problema = new TextAreaField(tr("Problema"), 3, column);
    m_problema->edit()->setObjectName(QStringLiteral("ordemProblema"));
    layout->addWidget(m_problema);
    const auto entries = [](const QList<ordem::Option>& options) {
        QList<QPair<QString, QVariant>> list;
        for (const ordem::Option& o : options)
            list.append({o.first, o.second});
        return list;
    };
    m_prioridadeField = new SelectField(tr("Prioridade"), column);
    m_prioridadeField->comboBox()->setObjectName(QStringLiteral("ordemPrioridade"));
    m_prioridadeField->setEntries(entries(ordem::prioridadeOptions()));
    // An empty value falls back to "media". The key is kept in m_prioridade, which is what campos
    // sends.
    connect(m_prioridadeField, &SelectField::chosen, this, [this](const QVariant& value) {
        m_prioridade = value.toString().isEmpty() ? QStringLiteral("media") : value.toString();
    });
    layout->addWidget(m_prioridadeField);
    m_status = new SelectField(tr("Status"), column);
    m_status->comboBox()->setObjectName(QStringLiteral("ordemStatus"));
    m_status->setEntries(entries(ordem::statusOptions()));
    connect(m_status, &SelectField::chosen, this, [this](const QVariant& value) {
        // An empty value falls back to "aberta". The chip updates at once, before anything is
        // saved.
        m_statusKey = value.toString().isEmpty() ? QStringLiteral("aberta") : value.toString();
        renderStatusChip();
    });
    layout->addWidget(m_status);
    m_tecnico = new TextField(tr("Técnico"), column);
    m_tecnico->lineEdit()->setObjectName(QStringLiteral("ordemTecnico"));
    layout->addWidget(m_tecnico);
    m_observacoes = new TextAreaField(tr("Observações"), 3, column);
    m_observacoes->edit()->setObjectName(QStringLiteral("ordemObservacoes"));
    layout->addWidget(m_observacoes);

    // 3. The attachments.
    layout->addWidget(makeDivider(column));
    auto* anexosLinha = new QHBoxLayout;
    m_anexosTitulo = makeLabel(QString(), AppTheme::font(TypeStyle::titleLarge), colors.primaryText, column);
    m_anexosTitulo->setObjectName(QStringLiteral("ordemAnexosTitulo"));
    anexosLinha->addWidget(m_anexosTitulo, 1);
    m_enviar =
        new QPushButton(Icons::icon(QStringLiteral("upload"), colors.primaryText), tr("Enviar"), column);
    m_enviar->setObjectName(QStringLiteral("ordemEnviar"));
    m_enviar->setProperty("variant", QStringLiteral("tonal"));
    m_enviar->setToolTip(tr("Enviar um arquivo (ou arraste arquivos para esta tela)"));
    connect(m_enviar, &QPushButton::clicked, this, [this] { detach(_anexar(), "order: attach"); });
    anexosLinha->addWidget(m_enviar);
    layout->addLayout(anexosLinha);

    m_progresso = new QWidget(column);
    m_progresso->setObjectName(QStringLiteral("ordemTransferencia"));
    auto* progressoLayout = new QVBoxLayout(m_progresso);
    progressoLayout->setContentsMargins(0, 0, 0, 0);
    progressoLayout->setSpacing(4);
    auto* progressoLinha = new QHBoxLayout;
    m_progressoTexto =
        makeLabel(QString(), AppTheme::font(TypeStyle::bodyMedium), colors.primaryText, m_progresso);
    m_progressoTexto->setObjectName(QStringLiteral("ordemTransferenciaTexto"));
    progressoLinha->addWidget(m_progressoTexto, 1);
    auto* cancelar = new QPushButton(tr("Cancelar"), m_progresso);
    cancelar->setObjectName(QStringLiteral("ordemTransferenciaCancelar"));
    cancelar->setProperty("variant", QStringLiteral("text"));
    // This does nothing when no transfer is under way.
    connect(cancelar, &QPushButton::clicked, this, &LiveOrdemDetalhePage::cancelarTransferencia);
    progressoLinha->addWidget(cancelar);
    progressoLayout->addLayout(progressoLinha);
    m_progressoBarra = new QProgressBar(m_progresso);
    m_progressoBarra->setTextVisible(false);
    m_progressoBarra->setFixedHeight(4);
    progressoLayout->addWidget(m_progressoBarra);
    m_progresso->hide();
    layout->addWidget(m_progresso);

    m_semAnexos =
        makeLabel(tr("Nenhum anexo."), AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, column);
    m_semAnexos->setObjectName(QStringLiteral("ordemSemAnexos"));
    layout->addWidget(m_semAnexos);
    // The attachments failed on their own: the form is usable, the list can be asked for again.
    m_anexosFalha =
        new NoticeCard(QStringLiteral("warning"), StateColors::lightRed, StateColors::red, column);
    m_anexosFalha->setObjectName(QStringLiteral("ordemAnexosFalha"));
    m_anexosFalha->setCompact(true);
    QPushButton* tentarAnexos =
        m_anexosFalha->addButton(tr("Tentar novamente"), QStringLiteral("ordemAnexosTentar"));
    connect(tentarAnexos, &QPushButton::clicked, this,
            [this] { detach(_carregarAnexos(), "order: load the attachments again"); });
    m_anexosFalha->hide();
    layout->addWidget(m_anexosFalha);
    m_listaAnexos = new RecordListView(column);
    m_listaAnexos->setObjectName(QStringLiteral("ordemAnexos"));
    m_listaAnexos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listaAnexos->setActions(
        {{kBaixar, QStringLiteral("download"), colors.secondaryText, tr("Baixar")},
         {kLiveOrdemDetalheExcluir, QStringLiteral("delete_outline"), StateColors::red, tr("Excluir")}});
    // The attachment is looked up by id at click time and passed by value into the coroutine. A
    // later replacement of m_anexos therefore cannot invalidate it.
    const auto baixar = [this](qint64 id) {
        if (const nlohmann::json* anexo = anexoOf(id))
            detach(_baixarAnexo(*anexo), "order: download");
    };
    const auto excluir = [this](qint64 id) {
        if (const nlohmann::json* anexo = anexoOf(id))
            detach(_excluirAnexo(*anexo), "order: delete attachment");
    };
    connect(m_listaAnexos, &RecordListView::activated, this, baixar);
    connect(m_listaAnexos, &RecordListView::deleteRequested, this, excluir);
    // Row actions, activation and the delete request all go through the same two lookups.
    connect(m_listaAnexos, &RecordListView::actionTriggered, this,
            [baixar, excluir](qint64 id, const QString& action) {
                if (action == kBaixar)
                    baixar(id);
                else if (action == kLiveOrdemDetalheExcluir)
                    excluir(id);
            });
    layout->addWidget(m_listaAnexos);
    // Room under the last card for the floating button.
    layout->addSpacing(88);
    layout->addStretch(1);
    m_stack->addWidget(m_conteudo);

    // Parented to body rather than the scroll column and kept floating over it, which is why 88 px
    // of space is left under the last card.
    m_salvar = new BusyButton(tr("Salvar"), QStringLiteral("filled"), body());
    m_salvar->setObjectName(QStringLiteral("ordemSalvar"));
    m_salvar->setLeadingIcon(QStringLiteral("save"));
    m_salvar->setMinimumHeight(56);
    m_salvar->setToolTip(tr("Salvar (Ctrl+S)"));
    connect(m_salvar, &QPushButton::clicked, this, [this] { detach(_salvar(), "order: save"); });
    keepFloating(m_salvar);
    // The shortcut runs even while the button is hidden; _salvar's guards ignore it when there is
    // no filled form or a save is running.
    auto* salvar = new QShortcut(QKeySequence::Save, this);
    connect(salvar, &QShortcut::activated, this, [this] { detach(_salvar(), "order: save"); });

    if (!m_id)
        m_loading = false; // nothing to load: the screen for an absent order
    render();
    if (m_id)
        detach(_load(), "order: load");
}

// A transfer under way runs to its end after the screen has gone; its result is dropped.
LiveOrdemDetalhePage::~LiveOrdemDetalhePage() = default;

// A page without an id has nothing to reload.
void LiveOrdemDetalhePage::refresh() {
    if (m_id && isShownPage())
        detach(_load(), "order: reload");
}

// Only "motivo" and "tecnico" are known; any other key returns nullptr.
QLineEdit* LiveOrdemDetalhePage::campo(const QString& key) const {
    if (key == QLatin1String("motivo"))
        return m_motivo->lineEdit();
    if (key == QLatin1String("tecnico"))
        return m_tecnico->lineEdit();
    return nullptr;
}

TextAreaField* LiveOrdemDetalhePage::area(const QString& key) const {
    if (key == QLatin1String("problema"))
        return m_problema;
    if (key == QLatin1String("observacoes"))
        return m_observacoes;
    return nullptr;
}

// This is the body sent to updateOrdem: the text of the four fields plus the held priority and
// status keys.
nlohmann::json LiveOrdemDetalhePage::campos() const {
    return {
        {"motivo", m_motivo->text().toStdString()},   {"problema", m_problema->text().toStdString()},
        {"tecnico", m_tecnico->text().toStdString()}, {"observacoes", m_observacoes->text().toStdString()},
        {"prioridade", m_prioridade.toStdString()},   {"status", m_statusKey.toStdString()}};
}

QCoro::Task<> LiveOrdemDetalhePage::_load() {
    const ShownGuard shown(this);
    if (!m_id)
        co_return;
    const int id = *m_id;
    AppServices& app = services();
    SnackBar& snack = snackBar();
    m_loading = true;
    render();
    std::exception_ptr failure;
    try {
        OrdemServicoModel ordem = co_await app.fetchOrdem(id);
        // If the page went away during the fetch, neither the order nor the form is touched.
        if (!shown)
            co_return;
        // The form is filled as soon as the order is here, whatever happens to its attachments.
        m_ordem = std::move(ordem);
        _preencherCampos();
    } catch (...) {
        failure = std::current_exception();
    }
    // This second check covers the failure path, which skips the one inside the try.
    if (!shown)
        co_return;
    m_loading = false;
    render();
    // A failed fetch keeps the previous m_ordem. On a first load it is empty and render shows "not
    // found"; on a reload the old order stays on screen and its attachments are not fetched again.
    if (failure) {
        snack.showError(errorText(failure));
        co_return;
    }
    co_await _carregarAnexos();
}

QCoro::Task<> LiveOrdemDetalhePage::_carregarAnexos() {
    const ShownGuard shown(this);
    // The flag makes a second request, such as a retry click while fetching, return at once.
    if (!m_id || m_carregandoAnexos)
        co_return;
    const int id = *m_id;
    m_carregandoAnexos = true;
    // The old failure card is hidden first so renderAnexos shows "Carregando anexos…" instead.
    m_anexosFalha->hide();
    renderAnexos();
    std::exception_ptr failure;
    try {
        const nlohmann::json anexos = co_await services().fetchOrdemAnexos(id);
        if (!shown)
            co_return;
        // On failure the previous list is kept, and the count in the title still reflects it.
        m_anexos = objectsOfOrdem(anexos);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown)
        co_return;
    m_carregandoAnexos = false;
    if (failure) {
        m_anexosFalha->setTitle(tr("Não foi possível carregar os anexos: ") + errorText(failure));
        m_anexosFalha->show();
    }
    renderAnexos();
}

// Requires m_ordem to be set. Setting m_formPreenchido is what enables the Save button.
void LiveOrdemDetalhePage::_preencherCampos() {
    const OrdemServicoModel& o = *m_ordem;
    m_motivo->lineEdit()->setText(o.motivo.value_or(QString()));
    m_problema->setText(o.problema.value_or(QString()));
    m_tecnico->lineEdit()->setText(o.tecnico.value_or(QString()));
    m_observacoes->setText(o.observacoes.value_or(QString()));
    m_prioridade = o.prioridade;
    m_statusKey = o.status;
    m_prioridadeField->select(m_prioridade);
    m_status->select(m_statusKey);
    m_formPreenchido = true;
}

void LiveOrdemDetalhePage::render() {
    // Loading takes precedence, then an order being present, otherwise absent. A failed reload
    // therefore stays on the content view.
    QWidget* shown = m_loading ? m_carregando : m_ordem ? m_conteudo : m_ausente;
    m_stack->setCurrentWidget(shown);
    topBar()->setTitle(m_ordem && !m_loading ? tr("OS #") + QString::number(m_ordem->id)
                                             : tr("Ordem de Serviço"));
    // The refresh action is hidden only when there is no id, or when loading ended without an
    // order.
    m_atualizar->setVisible(m_id.has_value() && (m_loading || m_ordem));
    m_salvar->setVisible(shown == m_conteudo);
    m_salvar->setBusy(m_salvando);
    // After setBusy, which enables a button that is not busy.
    m_salvar->setEnabled(m_formPreenchido && !m_salvando);
    if (shown != m_conteudo)
        return;
    renderCabecalho();
    renderAnexos();
}

void LiveOrdemDetalhePage::renderCabecalho() {
    const OrdemServicoModel& o = *m_ordem;
    m_cliente->setText(o.cliente_nome && !o.cliente_nome->isEmpty() ? *o.cliente_nome : tr("Sem cliente"));
    QStringList datas;
    if (o.criado_em)
        datas.append(tr("Criada em: ") + *o.criado_em);
    if (o.atualizado_em)
        datas.append(tr("Atualizada em: ") + *o.atualizado_em);
    if (o.data_agendada)
        datas.append(tr("Agendada: ") + *o.data_agendada);
    m_datas->setText(datas.join(QLatin1Char('\n')));
    m_datas->setVisible(!datas.isEmpty());
    renderStatusChip();
}

void LiveOrdemDetalhePage::renderStatusChip() {
    m_chip->setStatus(ordem::statusLabel(m_statusKey), ordem::statusColor(m_statusKey));
}

void LiveOrdemDetalhePage::renderAnexos() {
    // The count reflects m_anexos, so after a failed first fetch it reads "Anexos (0)".
    m_anexosTitulo->setText(tr("Anexos (") + QString::number(m_anexos.size()) + QLatin1Char(')'));
    m_enviar->setEnabled(!m_transfer);
    // While loading, or after a failure, "Nenhum anexo." would be a false statement.
    const bool conhecidos = !m_carregandoAnexos && m_anexosFalha->isHidden();
    m_semAnexos->setText(m_carregandoAnexos ? tr("Carregando anexos…") : tr("Nenhum anexo."));
    // While loading with no rows, the label reads "Carregando anexos…". After a failure with no
    // rows, neither the label nor the list shows, only the failure card.
    m_semAnexos->setVisible(m_anexos.isEmpty() && (conhecidos || m_carregandoAnexos));
    m_listaAnexos->setVisible(!m_anexos.isEmpty());
    QList<RecordRow> rows;
    for (const nlohmann::json& anexo : std::as_const(m_anexos)) {
        RecordRow row;
        row.id = idDoAnexo(anexo).value_or(0);
        row.title = nomeDoAnexo(anexo);
        row.subtitle = payload::text(anexo, "criado_em");
        row.leadIcon = QStringLiteral("attach_file");
        row.leadColor = AppTheme::current().secondaryText;
        rows.append(row);
    }
    m_listaAnexos->setRows(std::move(rows));
    // The list is as tall as its rows: the page scrolls, not the list.
    const int rowHeight = m_anexos.isEmpty() ? 0 : m_listaAnexos->sizeHintForRow(0);
    m_listaAnexos->setFixedHeight(rowHeight * int(m_anexos.size()) + 2 * m_listaAnexos->frameWidth());
}

// The pointer points into m_anexos and is valid only until the list is next replaced; the callers
// copy it straight away.
const nlohmann::json* LiveOrdemDetalhePage::anexoOf(qint64 id) const {
    for (const nlohmann::json& anexo : m_anexos) {
        if (idDoAnexo(anexo) == id)
            return &anexo;
    }
    return nullptr;
}

QCoro::Task<> LiveOrdemDetalhePage::_salvar() {
    const ShownGuard shown(this);
    // A form not filled from the order would overwrite it with blanks and defaults.
    if (!m_id || m_salvando || !m_ordem || !m_formPreenchido)
        co_return;
    const int id = *m_id;
    AppServices& app = services();
    SnackBar& snack = snackBar();
    m_salvando = true;
    render();
    std::optional<OrdemServicoModel> salva;
    std::exception_ptr failure;
    try {
        // campos() is read at call time, so edits made during the save are not sent.
        salva = co_await app.updateOrdem(id, campos());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown)
        co_return;
    if (salva) {
        // The header shows the new dates; the form keeps what the operator typed.
        m_ordem = std::move(salva);
        snack.showMessage(tr("Ordem de serviço salva."));
    } else {
        snack.showError(errorText(failure));
    }
    m_salvando = false;
    render();
}

// A range of 0..0 shows a busy bar until progress reports a known total. The connection ends when
// the Transfer is destroyed, as Qt disconnects a destroyed sender.
void LiveOrdemDetalhePage::setTransfer(Transfer* transfer, const QString& texto) {
    m_transfer = transfer;
    m_progresso->setVisible(transfer != nullptr);
    m_progressoTexto->setText(texto);
    m_progressoBarra->setRange(0, 0);
    if (transfer) {
        connect(transfer, &Transfer::progress, m_progressoBarra, [this](qint64 done, qint64 total) {
            if (total > 0) {
                m_progressoBarra->setRange(0, 1000);
                // Scaled to per mille in 64-bit arithmetic. Example: 250 of 1000 bytes gives 250.
                m_progressoBarra->setValue(int(done * 1000 / total));
            }
        });
    }
    m_enviar->setEnabled(!transfer);
}

void LiveOrdemDetalhePage::cancelarTransferencia() {
    if (m_transfer)
        m_transfer->cancel();
}

QCoro::Task<> LiveOrdemDetalhePage::_anexar() {
    const ShownGuard shown(this);
    if (!m_id || m_transfer)
        co_return;
    const std::shared_ptr<FileDialogs> dialogs = services().fileDialogs();
    if (!dialogs) {
        snackBar().showError(tr("Este computador não oferece como escolher arquivos."));
        co_return;
    }
    // Named before the wait: a literal inside a co_await expression trips GCC 12.
    const QStringList todos;
    const QString titulo = tr("Escolher arquivo para anexar");
    const std::optional<QString> path = co_await dialogs->openFile(titulo, todos);
    // A cancelled dialog or an empty path sends nothing.
    if (!shown || !path || path->isEmpty())
        co_return;
    const QStringList escolhido(*path);
    co_await _enviarArquivos(escolhido);
}

QCoro::Task<> LiveOrdemDetalhePage::_enviarArquivos(QStringList paths) {
    const ShownGuard shown(this);
    // While another transfer runs, the whole batch is ignored, including dropped files.
    if (!m_id || m_transfer)
        co_return;
    const int id = *m_id;
    AppServices& app = services();
    SnackBar& snack = snackBar();
    // Files are sent one after another; a file that cannot be opened is reported and skipped.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString nome = QFileInfo(paths[i]).fileName();
        // Read from disk as it is sent: a large file is never held whole in memory.
        QFile file(paths[i]);
        if (!file.open(QIODevice::ReadOnly)) {
            snack.showError(tr("Não foi possível ler o arquivo \"%1\": %2").arg(nome, file.errorString()));
            continue;
        }
        QString texto = tr("Enviando \"%1\"…").arg(nome);
        // The counter is shown only for several files. Example: the second of three reads " (2 de
        // 3)".
        if (paths.size() > 1)
            texto += tr(" (%1 de %2)").arg(i + 1).arg(paths.size());
        // Lives in this frame: the request may outlast the screen.
        Transfer transfer;
        // m_transfer now points into this frame. It is cleared below before the loop moves on.
        setTransfer(&transfer, texto);
        std::optional<nlohmann::json> anexos;
        std::exception_ptr failure;
        try {
            co_await app.uploadOrdemAnexo(id, &file, nome, &transfer);
            // After each upload the whole list is fetched again, so the list shows what the server
            // holds.
            anexos = co_await app.fetchOrdemAnexos(id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!shown)
            co_return;
        setTransfer(nullptr, {});
        if (failure) {
            // A cancel stops the whole batch; any other error moves on to the next file.
            if (cancelado(failure)) {
                snack.showMessage(tr("Envio cancelado."));
                break;
            }
            snack.showError(errorText(failure));
            continue;
        }
        m_anexos = objectsOfOrdem(*anexos);
        renderAnexos();
        snack.showMessage(tr("Anexo \"%1\" enviado.").arg(nome));
    }
}

QCoro::Task<> LiveOrdemDetalhePage::_baixarAnexo(nlohmann::json anexo) {
    const ShownGuard shown(this);
    const std::optional<int> anexoId = idDoAnexo(anexo);
    // Refused when the attachment has no integer id, or while another transfer runs.
    if (!m_id || !anexoId || m_transfer)
        co_return;
    const int id = *m_id;
    AppServices& app = services();
    SnackBar& snack = snackBar();
    const std::shared_ptr<FileDialogs> dialogs = app.fileDialogs();
    if (!dialogs) {
        snack.showError(tr("Este computador não oferece onde salvar arquivos."));
        co_return;
    }
    const QString nome = nomeDoAnexo(anexo);
    // Streamed to a temporary file first: the whole file is never held in memory, and the chosen
    // file is only replaced once the download is complete.
    QTemporaryFile temporario(QDir::tempPath() + QStringLiteral("/korva-anexo-XXXXXX"));
    if (!temporario.open()) {
        snack.showError(tr("Não foi possível criar o arquivo temporário: ") + temporario.errorString());
        co_return;
    }
    Transfer transfer;
    setTransfer(&transfer, tr("Baixando \"%1\"…").arg(nome));
    std::exception_ptr failure;
    try {
        co_await app.downloadOrdemAnexo(id, *anexoId, &temporario, &transfer);
        // The flush makes sure every received byte has reached the file before it is copied.
        if (!temporario.flush())
            throw KorvaError(tr("Não foi possível gravar o arquivo: ") + temporario.errorString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shown)
        co_return;
    setTransfer(nullptr, {});
    if (failure) {
        if (cancelado(failure))
            snack.showMessage(tr("Download cancelado."));
        else
            snack.showError(errorText(failure));
        co_return;
    }
    const QStringList todos;
    const QString titulo = tr("Salvar anexo");
    // The destination is asked for only once the download is complete.
    const std::optional<QString> destino = co_await dialogs->saveFile(titulo, nome, todos);
    if (!shown)
        co_return;
    // Declining the save dialog still reports completion. The downloaded copy is then discarded
    // with the temporary file.
    if (!destino || destino->isEmpty()) {
        snack.showMessage(tr("Download concluído."));
        co_return;
    }
    try {
        copiarPara(temporario, *destino);
        markAsDownloaded(*destino);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        snack.showError(errorText(failure));
    else
        showSavedFile(snack, app, tr("Salvo em ") + QDir::toNativeSeparators(*destino), *destino);
}

QCoro::Task<> LiveOrdemDetalhePage::_excluirAnexo(nlohmann::json anexo) {
    const ShownGuard shown(this);
    const std::optional<int> anexoId = idDoAnexo(anexo);
    if (!m_id || !anexoId)
        co_return;
    const int id = *m_id;
    AppServices& app = services();
    SnackBar& snack = snackBar();
    const QString texto = tr("Excluir \"%1\"?").arg(nomeDoAnexo(anexo));
    const QString titulo = tr("Excluir anexo");
    const QString confirmar = tr("Excluir");
    // The confirmation is modal on the main window; a "no" or a closed page deletes nothing.
    const bool sim = co_await ConfirmDialog::ask(&context().window, titulo, texto, confirmar);
    if (!sim || !shown)
        co_return;
    std::optional<nlohmann::json> anexos;
    std::exception_ptr failure;
    try {
        // If the delete succeeds but the new fetch fails, the error is shown and the list still
        // has the deleted row.
        co_await app.deleteOrdemAnexo(id, *anexoId);
        anexos = co_await app.fetchOrdemAnexos(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        snack.showError(errorText(failure));
        co_return;
    }
    if (!shown)
        co_return;
    m_anexos = objectsOfOrdem(*anexos);
    renderAnexos();
}

void LiveOrdemDetalhePage::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is refused while there is no order, a load is running or a transfer is under way. A
    // single non-local URL rejects the whole drag.
    if (!m_ordem || m_loading || m_transfer || !event->mimeData()->hasUrls())
        return;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            return;
    }
    event->acceptProposedAction();
}

void LiveOrdemDetalhePage::dropEvent(QDropEvent* event) {
    // Directories and non-local URLs are skipped silently, and the paths are made absolute.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (url.isLocalFile() && info.isFile())
            paths.append(info.absoluteFilePath());
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // _enviarArquivos checks again for a running transfer, since one may have started after the
    // drag was accepted.
    detach(_enviarArquivos(paths), "order: drop files");
}

} // namespace korva
