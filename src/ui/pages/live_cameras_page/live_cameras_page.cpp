/*
 * Lets the operator pick a client from the shared client list, loads that client's cameras
 * asynchronously and lists them, and hands a chosen camera's RTSP address to the platform URL
 * launcher. When no launcher opens the address, a notice shows it with a copy button instead. A
 * services change rebuilds the client selector, and refresh reloads the chosen client's cameras.
 * Every load takes a new generation number, and only the newest one may write m_cameras and end
 * the loading state.
 */
#include "pages/live_cameras_page/live_cameras_page.h"

#include "app_state/app_services.h"
#include "components/notice_card.h"
#include "components/record_list_view.h"
#include "components/select_field.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

namespace {

// Action key shared by setActions and the actionTriggered handler; the two must match for the row
// button to open a stream.
const QString kPlay = QStringLiteral("play");

} // namespace

LiveCamerasPage::LiveCamerasPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveCamerasPage"));
    const AppColors& colors = AppTheme::current();
    setupFrame(tr("Câmeras RTSP"));
    addRefreshAction(QStringLiteral("camerasRefresh"));

    QVBoxLayout* layout = centredColumn();
    QWidget* column = layout->parentWidget();

    m_clientes = new SelectField(tr("Selecione o cliente"), column);
    m_clientes->comboBox()->setObjectName(QStringLiteral("camerasCliente"));
    // An invalid value, meaning no entry chosen, starts nothing; each valid choice starts a
    // detached load, even for the client already shown.
    connect(m_clientes, &SelectField::chosen, this, [this](const QVariant& value) {
        if (value.isValid())
            detach(_loadCameras(value.toLongLong()), "cameras: load");
    });
    layout->addWidget(m_clientes);

    m_progresso = new QProgressBar(column);
    m_progresso->setObjectName(QStringLiteral("camerasProgresso"));
    // A range of 0 to 0 makes the bar indeterminate, an endless busy animation rather than a
    // percentage.
    m_progresso->setRange(0, 0);
    m_progresso->setTextVisible(false);
    m_progresso->setFixedHeight(4);
    // Keeps its room while hidden, so the cards do not jump when a load starts.
    QSizePolicy keep = m_progresso->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progresso->setSizePolicy(keep);
    layout->addWidget(m_progresso);

    // The address to type by hand when no player took it: selectable, and one click to copy.
    m_aviso = new NoticeCard(QStringLiteral("info"), colors.infoContainer, colors.onInfoContainer, column);
    m_aviso->setObjectName(QStringLiteral("camerasAvisoVlc"));
    // Plain text, so an address containing markup characters is shown exactly as stored.
    m_aviso->titleLabel()->setTextFormat(Qt::PlainText);
    m_aviso->titleLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_aviso->titleLabel()->setCursor(Qt::IBeamCursor);
    m_copiar = m_aviso->addButton(tr("Copiar"), QStringLiteral("camerasCopiar"));
    // Enter copies too (autoDefault would shrink its look).
    m_copiar->installEventFilter(this);
    // The button is offered only when the context has a clipboard; the handler checks again before
    // writing.
    m_copiar->setVisible(context.clipboard != nullptr);
    connect(m_copiar, &QPushButton::clicked, this, [this] {
        if (!Page::context().clipboard)
            return;
        Page::context().clipboard->setText(m_enderecoAviso);
        snackBar().showMessage(tr("Endereço copiado."));
    });
    m_aviso->hide();
    layout->addWidget(m_aviso);

    m_lista = new RecordListView(column);
    m_lista->setObjectName(QStringLiteral("camerasLista"));
    m_lista->setSubtitleLines(2);
    m_lista->setActions({{kPlay, QStringLiteral("play_arrow"), StateColors::blue, tr("Abrir stream")}});
    // Looks the id up in m_cameras when the row is activated, so a row whose camera was cleared by
    // a client switch opens nothing.
    const auto abrir = [this](qint64 id) {
        for (const CameraModel& camera : std::as_const(m_cameras)) {
            if (camera.id == id) {
                _abrirStream(camera);
                return;
            }
        }
    };
    connect(m_lista, &RecordListView::activated, this, abrir);
    connect(m_lista, &RecordListView::actionTriggered, this, [abrir](qint64 id, const QString& action) {
        if (action == kPlay)
            abrir(id);
    });
    layout->addWidget(m_lista, 1);

    // Runs on every services change; renderClientes returns early when the list equals the one
    // already shown.
    connect(&services(), &AppServices::changed, this, &LiveCamerasPage::renderClientes);
    renderClientes();
    render();
    m_clientes->comboBox()->setFocus();
}

LiveCamerasPage::~LiveCamerasPage() = default;

// Return and Enter on the copy button click it and are consumed here; every other event goes on to
// Page.
bool LiveCamerasPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_copiar && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_copiar->click();
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

// With no client chosen yet there is nothing to reload.
void LiveCamerasPage::refresh() {
    if (m_clienteId)
        detach(_loadCameras(*m_clienteId), "cameras: reload");
}

QString LiveCamerasPage::enderecoStream(const CameraModel& camera) {
    // An empty stream_url says no more than an absent one.
    if (camera.stream_url && !camera.stream_url->isEmpty())
        return *camera.stream_url;
    return camera.endereco_ip.value_or(QString());
}

std::optional<QUrl> LiveCamerasPage::urlStream(const QString& endereco) {
    const QString completo = endereco.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive)
                                 ? endereco
                                 : QStringLiteral("rtsp://") + endereco;
    const QUrl url(completo, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

RecordRow LiveCamerasPage::rowFor(const CameraModel& camera) {
    RecordRow row;
    row.id = camera.id;
    row.title = camera.local;
    const QString endereco = enderecoStream(camera);
    // Two lines, matching setSubtitleLines(2): the equipment, then the address or a dash when
    // there is none.
    row.subtitle = camera.equipamento + u'\n' + (endereco.isEmpty() ? QStringLiteral("—") : endereco);
    row.leadIcon = camera.ativo ? QStringLiteral("videocam") : QStringLiteral("videocam_off");
    row.leadColor = camera.ativo ? StateColors::blue : StateColors::grey;
    return row;
}

void LiveCamerasPage::renderClientes() {
    const QList<ClienteModel>& clientes = services().clientes();
    // Skips rebuilding the selector when a services change left the client list as it was.
    if (clientes == m_clientesMostrados)
        return;
    m_clientesMostrados = clientes;
    QList<QPair<QString, QVariant>> entries;
    entries.reserve(clientes.size());
    for (const ClienteModel& c : clientes)
        entries.append({c.nome, QVariant(c.id)});
    m_clientes->setEntries(entries);
    // The choice stays while its client is still listed.
    if (m_clienteId)
        m_clientes->select(QVariant(*m_clienteId));
}

void LiveCamerasPage::render() {
    m_progresso->setVisible(m_loading);
    // Until a load finishes for a chosen client the empty text is blank, so "no cameras" never
    // shows before the answer arrives.
    if (!m_clienteId)
        m_lista->setEmptyText(tr("Selecione um cliente para ver as câmeras."));
    else
        m_lista->setEmptyText(m_loading ? QString() : tr("Nenhuma câmera cadastrada."));
    QList<RecordRow> rows;
    rows.reserve(m_cameras.size());
    for (const CameraModel& camera : std::as_const(m_cameras))
        rows.append(rowFor(camera));
    m_lista->setRows(std::move(rows));
}

QCoro::Task<> LiveCamerasPage::_loadCameras(qint64 clienteId) {
    const ShownGuard shown(this);
    // Each call takes a new number; after the await, a load whose number is no longer the newest
    // leaves the page alone.
    const int geracao = ++m_geracao;
    AppServices& app = services();
    if (m_clienteId != clienteId) {
        // Another client's cameras must not stay playable while this one's load.
        m_cameras.clear();
        m_aviso->hide();
    }
    m_clienteId = clienteId;
    m_loading = true;
    render();
    QList<CameraModel> cameras;
    try {
        // Any exception leaves cameras empty, so the load ends as an empty list with the loading
        // state cleared.
        cameras = co_await app.fetchClienteCameras(int(clienteId));
    } catch (const std::exception&) {
        // A failure reads as a client without cameras.
    }
    // A stale load returns without clearing m_loading, because the newer load in flight will clear
    // it.
    if (!shown || geracao != m_geracao)
        co_return;
    m_cameras = cameras;
    m_loading = false;
    render();
}

// An empty address gives a message, and an address that does not parse returns without showing
// anything. A launcher that opens the URL hides any earlier notice; otherwise the notice shows the
// stored address.
void LiveCamerasPage::_abrirStream(const CameraModel& camera) {
    const QString endereco = enderecoStream(camera);
    if (endereco.isEmpty()) {
        snackBar().showMessage(tr("Câmera sem URL de stream configurada."));
        return;
    }
    const std::optional<QUrl> url = urlStream(endereco);
    if (!url)
        return;
    const std::shared_ptr<UrlLauncher> launcher = context().urlLauncher;
    if (launcher && launcher->open(*url)) {
        m_aviso->hide();
        return;
    }
    // The address as stored, without the added prefix: what the operator types into the player.
    m_enderecoAviso = endereco;
    m_aviso->setTitle(tr("Abra no VLC: ") + endereco);
    m_aviso->show();
}

} // namespace korva
