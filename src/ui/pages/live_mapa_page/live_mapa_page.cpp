/*
 * Shows the clients that have coordinates both as map pins and as list rows, each built from the
 * same MapaPontoModel through marcaDe, so a pin and its row share colour and state text. The
 * constructor builds a three-page stack (spinner, empty message, map over list), draws it and
 * starts _load. _load fetches the points, drops its result when the page is hidden or a newer load
 * has started, and hands over to render, which picks the stack page and fills both views. Pin ids
 * are "c" plus the client id and are parsed back on activation, while list rows carry the plain
 * id.
 */
#include "pages/live_mapa_page/live_mapa_page.h"

#include "app_state/app_services.h"
#include "components/progress_ring.h"
#include "components/record_list_view.h"
#include "components/snack_bar.h"
#include "components/top_bar.h"
#include "components/ui_helpers.h"
#include "config/route_paths.h"
#include "errors.h"
#include "services/async.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

namespace {
// Applied only on the first render that has points; later reloads keep the operator's zoom.
constexpr int kZoomInicial = 11;

struct Marca {
    QString icon;
    QColor color;
    QString texto;
    int camada; // alarms are drawn over armed sites, armed sites over the rest
};

// An alarm takes precedence over armed, so a point that is both shows the red warning mark on
// layer 2.
Marca marcaDe(const MapaPontoModel& p) {
    if (p.em_alarme)
        return {QStringLiteral("warning"), StateColors::red, LiveMapaPage::tr("Em alarme"), 2};
    if (p.armado)
        return {QStringLiteral("lock"), StateColors::green, LiveMapaPage::tr("Armado"), 1};
    return {QStringLiteral("place"), StateColors::blue, LiveMapaPage::tr("Desarmado"), 0};
}
} // namespace

LiveMapaPage::LiveMapaPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("LiveMapaPage"));
    const AppColors& colors = AppTheme::current();
    setupFrame(tr("Mapa de Clientes"));
    addRefreshAction(QStringLiteral("mapaAtualizar"));

    m_stack = new QStackedLayout(body());
    m_carregando = centred(new ProgressRing(40), body());
    m_carregando->setObjectName(QStringLiteral("mapaCarregando"));
    m_stack->addWidget(m_carregando);

    m_vazio = makeLabel(tr("Nenhum cliente com latitude/longitude cadastradas.") + u'\n' +
                            tr("Edite o cliente e informe as coordenadas na aba Dados."),
                        AppTheme::font(TypeStyle::bodyLarge), colors.secondaryText, body());
    m_vazio->setObjectName(QStringLiteral("mapaVazio"));
    m_vazio->setAlignment(Qt::AlignCenter);
    m_vazio->setWordWrap(true);
    m_semPontos = centred(m_vazio, body());
    m_stack->addWidget(m_semPontos);

    m_conteudo = new QWidget(body());
    auto* coluna = new QVBoxLayout(m_conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    m_mapa = new MapView(m_conteudo);
    m_mapa->setObjectName(QStringLiteral("mapaView"));
    m_mapa->setTileUserAgent(services().mapTileUserAgent());
    m_mapa->setTileUrlTemplate(services().mapTileUrl());
    // Pin ids have the form "c42": mid(1) gives "42" and then 42. An id without the prefix, or
    // with no number after it, opens nothing.
    connect(m_mapa, &MapView::markerActivated, this, [this](const QString& id) {
        bool ok = false;
        const qint64 clienteId = id.mid(1).toLongLong(&ok);
        if (id.startsWith(u'c') && ok)
            abrir(clienteId);
    });
    coluna->addWidget(m_mapa, 3);
    m_lista = new RecordListView(m_conteudo);
    m_lista->setObjectName(QStringLiteral("mapaLista"));
    connect(m_lista, &RecordListView::activated, this, &LiveMapaPage::abrir);
    // One click shows where the client is; opening it takes a double click or Enter.
    connect(m_lista, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Rows carry the client id in IdRole, set by rowFor. The first point with that id is
        // centred, found by a linear search over m_pontos.
        const qint64 id = index.data(RecordListModel::IdRole).toLongLong();
        for (const MapaPontoModel& p : std::as_const(m_pontos)) {
            if (p.id == id) {
                m_mapa->animateTo(p.posicao());
                break;
            }
        }
    });
    coluna->addWidget(m_lista, 1);
    m_stack->addWidget(m_conteudo);

    // m_loading starts true, so this shows the spinner until the first load ends.
    render();
    detach(_load(), "map: load");
}

LiveMapaPage::~LiveMapaPage() = default;

void LiveMapaPage::refresh() {
    if (isShownPage())
        detach(_load(), "map: reload");
}

// An empty list gives a default LatLng. Example: points at (-23, -46) and (-25, -48) give (-24,
// -47).
LatLng LiveMapaPage::_centro(const QList<MapaPontoModel>& pontos) {
    if (pontos.isEmpty())
        return {};
    double latitudes = 0, longitudes = 0;
    for (const MapaPontoModel& p : pontos) {
        latitudes += p.latitude;
        longitudes += p.longitude;
    }
    return {latitudes / double(pontos.size()), longitudes / double(pontos.size())};
}

RecordRow LiveMapaPage::rowFor(const MapaPontoModel& ponto) {
    const Marca marca = marcaDe(ponto);
    RecordRow row;
    row.id = ponto.id;
    row.title = ponto.nome;
    // A client with no city still gets the separator, as in "0012 | ".
    row.subtitle = ponto.codigo_conta + QStringLiteral(" | ") + ponto.cidade.value_or(QString());
    row.markIcon = marca.icon;
    row.markColor = marca.color;
    row.markTooltip = marca.texto;
    return row;
}

MapMarker LiveMapaPage::markerFor(const MapaPontoModel& ponto) {
    const Marca marca = marcaDe(ponto);
    // The tooltip has the name on one line, then account code and state; camada orders the
    // drawing.
    return {QStringLiteral("c") + QString::number(ponto.id), ponto.posicao(), marca.color,
            ponto.nome + u'\n' + ponto.codigo_conta + QStringLiteral(" · ") + marca.texto, marca.camada};
}

QCoro::Task<> LiveMapaPage::_load() {
    const ShownGuard shown(this);
    // Each run takes a new number. If another load starts during the wait, this older run finds a
    // mismatch at the check below and drops its result.
    const quint64 geracao = ++m_loadGeneration;
    AppServices& app = services();
    SnackBar& snack = snackBar();
    m_loading = true;
    render();
    QList<MapaPontoModel> pontos;
    QString falha;
    try {
        pontos = co_await app.fetchMapaPontos();
    } catch (const std::exception& e) {
        // Shown as an empty result; the snack bar says why.
        pontos.clear();
        falha = errorText(e);
    }
    // Nothing is changed after a hide or a newer load, so an old response never overwrites a newer
    // one and the loading flag stays with the newest run.
    if (!shown || geracao != m_loadGeneration)
        co_return;
    if (!falha.isEmpty())
        snack.showMessage(falha);
    // After a failure pontos is empty, so render shows the no-coordinates message.
    m_pontos = pontos;
    m_loading = false;
    render();
}

void LiveMapaPage::render() {
    if (m_loading) {
        m_stack->setCurrentWidget(m_carregando);
        return;
    }
    if (m_pontos.isEmpty()) {
        m_stack->setCurrentWidget(m_semPontos);
        return;
    }
    QList<RecordRow> rows;
    QList<MapMarker> markers;
    rows.reserve(m_pontos.size());
    markers.reserve(m_pontos.size());
    for (const MapaPontoModel& p : std::as_const(m_pontos)) {
        rows.append(rowFor(p));
        markers.append(markerFor(p));
    }
    m_lista->setRows(std::move(rows));
    m_mapa->setMarkers(std::move(markers));
    // The camera starts once; a reload leaves it where the operator took it.
    if (!m_cameraPlaced) {
        m_cameraPlaced = true;
        m_mapa->setZoom(kZoomInicial);
        m_mapa->setCenter(_centro(m_pontos));
    }
    m_stack->setCurrentWidget(m_conteudo);
}

// Ignored when this page is not the one shown, so a late click does not navigate away from another
// screen.
void LiveMapaPage::abrir(qint64 id) {
    if (isShownPage())
        router().go(routes::liveClienteDetalhe(id));
}

} // namespace korva
