#pragma once

#include "components/map_view.h"
#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>

class QLabel;
class QStackedLayout;

namespace korva {

class RecordListView;
struct RecordRow;

// "Mapa de Clientes": the clients that have coordinates, as pins on the map (upper three quarters)
// and as a list below it, each marked by its state. A pin or a line opens the client.
class LiveMapaPage : public Page {
    Q_OBJECT
public:
    LiveMapaPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveMapaPage() override;

    void refresh() override;

    bool isLoading() const { return m_loading; }
    const QList<MapaPontoModel>& pontos() const { return m_pontos; }
    MapView* mapa() const { return m_mapa; }
    RecordListView* lista() const { return m_lista; }
    QLabel* vazio() const { return m_vazio; }

    // The starting centre: the mean of the latitudes and the mean of the longitudes.
    static LatLng _centro(const QList<MapaPontoModel>& pontos);
    // How a point reads in the list and on the map.
    static RecordRow rowFor(const MapaPontoModel& ponto);
    static MapMarker markerFor(const MapaPontoModel& ponto);

private:
    QCoro::Task<> _load();
    void render();
    void abrir(qint64 id);

    bool m_loading = true;
    quint64 m_loadGeneration = 0;
    bool m_cameraPlaced = false;
    QList<MapaPontoModel> m_pontos;

    QStackedLayout* m_stack;
    QWidget* m_carregando;
    QWidget* m_semPontos;
    QLabel* m_vazio;
    QWidget* m_conteudo;
    MapView* m_mapa;
    RecordListView* m_lista;
};

} // namespace korva
