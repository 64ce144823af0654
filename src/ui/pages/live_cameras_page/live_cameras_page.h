#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QProgressBar;
class QPushButton;

namespace korva {

class NoticeCard;
class RecordListView;
class SelectField;
struct RecordRow;

// "Câmeras RTSP": pick a client of the shared client list and open its cameras' live streams in
// the system's video player. The console plays no video itself.
class LiveCamerasPage : public Page {
    Q_OBJECT
public:
    LiveCamerasPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveCamerasPage() override;

    void refresh() override;

    SelectField* clientes() const { return m_clientes; }
    RecordListView* lista() const { return m_lista; }
    QProgressBar* progresso() const { return m_progresso; }
    // The "Abra no VLC" notice, shown when no player took a stream.
    NoticeCard* aviso() const { return m_aviso; }
    bool isLoading() const { return m_loading; }

    // The stream_url, else the endereco_ip; empty when the camera has neither.
    static QString enderecoStream(const CameraModel& camera);
    // What the player is asked to open: the address, with "rtsp://" in front unless it starts with
    // "rtsp" already; none when it does not parse.
    static std::optional<QUrl> urlStream(const QString& endereco);
    static RecordRow rowFor(const CameraModel& camera);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void renderClientes();
    void render();
    QCoro::Task<> _loadCameras(qint64 clienteId);
    void _abrirStream(const CameraModel& camera);

    SelectField* m_clientes;
    QProgressBar* m_progresso;
    NoticeCard* m_aviso;
    QPushButton* m_copiar;
    RecordListView* m_lista;
    std::optional<qint64> m_clienteId;
    QList<CameraModel> m_cameras;
    bool m_loading = false;
    // Only the newest load may touch the screen: an answer for a client no longer chosen is dropped.
    int m_geracao = 0;
    QString m_enderecoAviso;
    QList<ClienteModel> m_clientesMostrados;
};

} // namespace korva
