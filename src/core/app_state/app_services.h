#pragma once

#include "app_state/central_queue.h"
#include "models/api_models.h"
#include "models/relatorio_params.h"
#include "services/websocket_service.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QNetworkAccessManager;

namespace korva {

class AlertService;
class ApiClient;
class Clock;
class ClockTimer;
class CoalescedReload;
class CredentialStore;
class FileDialogs;
class FileManager;
class SettingsStore;
class Transfer;
class WebSocketService;

// The one service object of the console: every back-end operation, and the observable state that
// screens show. "Notify listeners" is the changed() signal, emitted synchronously.
class AppServices : public QObject {
    Q_OBJECT
public:
    // What the host (or a test) hands in. Unset members get the real per-user implementations.
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings = {};
        std::shared_ptr<CredentialStore> credentials = {};
        std::shared_ptr<QNetworkAccessManager> network = {};
        Clock* clock = nullptr;         // the system clock when unset
        AlertService* alerts = nullptr; // the process-wide AlertService when unset
        std::shared_ptr<FileDialogs> fileDialogs = {};
        std::shared_ptr<FileManager> fileManager = {};
        // The least time between two reloads of a shared list that messages reload (the dashboard,
        // both occurrence lists, the events, the connections), which they may ask for many times a
        // second: a storm of alarms, of panel reports, of lock changes, thousands of keepalives.
        std::chrono::milliseconds burstReloadGap{1000};
    };

    // Fills the process-wide slot on the first call; every later call returns that instance at once.
    static QCoro::Task<AppServices*> init(Dependencies dependencies);
    static QCoro::Task<AppServices*> init();
    // The instance; throws KorvaError before init() has completed.
    static AppServices& I();

    // An independent instance for tests: nothing process-wide is touched.
    static QCoro::Task<std::unique_ptr<AppServices>> create(Dependencies dependencies);
    ~AppServices() override;

    ApiClient& api() const { return *m_api; }
    WebSocketService& ws() const { return *m_ws; }
    SettingsStore& prefs() const { return *m_prefs; }
    AlertService& alerts() const { return *m_alerts; }
    // The host's file dialogs (none in some tests): screens that save or open files ask through them.
    const std::shared_ptr<FileDialogs>& fileDialogs() const { return m_fileDialogs; }
    // A file the operator saved: its folder in the file manager, or the file itself opened.
    QCoro::Task<> showSavedFileFolder(QString filePath);
    QCoro::Task<> openSavedFile(QString filePath);

    const std::optional<OperadorModel>& me() const { return m_me; }
    const std::optional<DashboardModel>& dashboard() const { return m_dashboard; }
    // The centre's queue: the open and on-hold lists, who holds what, what the operator has seen.
    const CentralQueue& fila() const { return m_fila; }
    const QList<OcorrenciaModel>& ocorrencias() const { return m_fila.open(); }
    const QList<OcorrenciaModel>& ocorrenciasEspera() const { return m_fila.onHold(); }
    const QList<EventoModel>& eventos() const { return m_eventos; }
    const QList<ConexaoModel>& conexoes() const { return m_conexoes; }
    const QList<IpBloqueadoModel>& ipsBloqueados() const { return m_ipsBloqueados; }
    const QList<ClienteModel>& clientes() const { return m_clientes; }
    const std::optional<OcorrenciaModel>& alertaAtual() const { return m_fila.alert(); }
    bool alertaAtivo() const { return m_fila.alertActive(); }
    // Every occurrence nobody holds was acknowledged by the operator.
    bool alarmeAtendido() const { return m_fila.allAcknowledged(); }
    // The occurrences nobody holds that the operator has not acknowledged: what sounds (or would,
    // with the sound on) until "Atender".
    int ocorrenciasAguardandoAtendimento() const { return m_fila.waiting(); }
    bool fcmServidorConfigurado() const { return m_fcmServidorConfigurado; }
    bool fcmDispositivoRegistrado() const { return m_fcmDispositivoRegistrado; }
    const std::optional<QString>& alertSoundsDirectory() const { return m_alertSoundsDirectory; }

    // The real-time channel as screens show it (channelChanged() when any of it changes).
    bool channelUp() const;
    std::optional<QDateTime> channelLostSince() const;
    std::optional<QDateTime> channelNextAttempt() const;

    // When the shared state last came in from the server (a list loaded or a message received).
    const std::optional<QDateTime>& ultimaAtualizacao() const { return m_ultimaAtualizacao; }
    // The occurrence to offer the operator: the first open one that nobody holds, else the latest
    // alert when the list does not show it yet. None when every one is held: taking it would only
    // meet a lock.
    std::optional<OcorrenciaModel> ocorrenciaParaAtender() const { return m_fila.toOffer(); }
    // Locked by another operator (of this company or not).
    bool heldByColleague(const OcorrenciaModel& ocorrencia) const {
        return m_fila.heldByColleague(ocorrencia.id);
    }
    // The "Ocorrência pendente" prompt is shown for this occurrence now (recorded in the alarm
    // journal), and closed again: by "Depois" (`putOff`), or because it moved or the screen went.
    void avisoMostrado(qint64 id);
    void avisoFechado(bool putOff);

    QString baseUrl() const;
    // The map tile address template ({z}/{x}/{y}), from the settings.
    // Empty (the offline base map only) when the setting is not https, or http on this computer.
    QString mapTileUrl() const;
    // "KORVA/<version> (+<contact>)": who asks for the tiles.
    QString mapTileUserAgent() const;
    // Whether the logged-in operator may open a module; false when nobody is logged in.
    bool canAccess(const QString& key) const;

    // Session (app_services_session.cpp)
    QCoro::Task<OperadorModel> login(QString login, QString senha, QString empresa);
    enum class RestoreResult {
        Restored,          // the session goes on
        NoSession,         // nothing to resume, or the server refused it (no tokens are left)
        ServerUnavailable, // no answer from the server: the tokens are kept, try again later
    };
    // Never fails.
    QCoro::Task<RestoreResult> tryRestoreSession();
    QCoro::Task<OperadorModel> fetchMe();
    // No id: back to the operator's own company.
    QCoro::Task<> switchEmpresa(std::optional<int> empresaId);
    // Ends the session; throws KorvaError, after ending it, when the stored copy could not be deleted.
    QCoro::Task<> logout();
    bool isLoggedIn() const;
    // The company and login of the last session, to prefill the login screen (empty when none).
    QString ultimaEmpresa() const;
    QString ultimoLogin() const;

    // A new company with its first administrator (signup screen).
    struct NovaEmpresa {
        QString slug;
        QString nomeEmpresa;
        QString email;
        QString nomeAdmin;
        QString login;
        QString senha;
    };
    // Whether the slug is free; raises when the back end cannot say.
    QCoro::Task<bool> slugDisponivel(QString slug);
    // Creates the company and opens its session as login does (tokens, operator, channel).
    QCoro::Task<OperadorModel> signup(NovaEmpresa dados);
    // Never fails.
    QCoro::Task<> refreshFcmStatus();
    // Stores the tokens of a login, signup or company switch answer ({"access_token", "refresh_token"?}).
    QCoro::Task<> storeTokens(nlohmann::json answer);
    // Occurrence locks this console holds (taken by travarOcorrencia, given back by liberarOcorrencia).
    bool holdsLock(qint64 id) const { return m_fila.holdsLock(id); }
    bool hasHeldLocks() const { return !m_fila.locksHeld().isEmpty(); }
    // Gives every held lock back, waiting at most `limit`; never fails. Logout does it before the
    // tokens go; the window does it before the process ends.
    QCoro::Task<> releaseHeldLocks(std::chrono::milliseconds limit = std::chrono::seconds(2));
    // How long the channel may be down before the console sounds the loss alert (and repeats it).
    static constexpr std::chrono::seconds lossAlertDelay{60};

    // Occurrence alarm (app_services_alarm.cpp)
    // Every real-time message; starts its work without waiting and notifies at the end.
    void onWsNotification(const WsNotification& notification);
    QCoro::Task<> handleOcorrenciaStatus(nlohmann::json payload);
    // Makes the siren match the state; never fails.
    QCoro::Task<> syncOcorrenciaAlarm();
    // The dashboard, both occurrence lists and the recent events, loaded together; never fails
    // (each list that fails stays as it was). The dashboard screen, a reconnection, a switch.
    QCoro::Task<> reloadCompanyState();
    // The operator took the alarm: silent until the next new occurrence. `id` and `how` (the prompt,
    // the occurrence's screen, ...) go to the alarm journal with the operator's name.
    void atenderOcorrenciaAlarm(std::optional<qint64> id = std::nullopt, QString how = {});
    // Why no sound leaves the console, for the operator (empty while sound works); soundChanged().
    QString soundProblem() const;
    void clearAlerta();
    bool alertSoundEnabled() const;
    bool alertNotifEnabled() const;
    bool alertHapticEnabled() const;
    // Whether the platform can vibrate (desktops: no).
    bool hapticsAvailable() const;
    QCoro::Task<> setAlertSoundEnabled(bool on);
    QCoro::Task<> setAlertNotifEnabled(bool on);
    QCoro::Task<> setAlertHapticEnabled(bool on);

    // Alert sound files (app_services_sounds.cpp)
    QCoro::Task<QString> ensureAlertSoundsDirectory();
    // Absolute paths of the accepted files, by file name in plain character-code order; empty on failure.
    QCoro::Task<QStringList> listAlertSoundFilesInFolder();
    // Copies the chosen file into the sounds folder and selects it: a regular file of at most
    // maxAlertSoundFileBytes, checked and copied on a worker thread. A file of that name already
    // there is replaced only when `replace` (asked with the file name) says yes; without a question
    // it is replaced. The same file reached another way (a link, another case) is kept as it is.
    using ReplaceQuestion = std::function<QCoro::Task<bool>(QString fileName)>;
    QCoro::Task<std::optional<QString>> pickAlertSoundFile(ReplaceQuestion replace = {});
    QCoro::Task<> setAlertSoundFilePath(std::optional<QString> path);
    QCoro::Task<> clearAlertSoundFile();
    QCoro::Task<> previewAlertSound();
    // "Testar som": plays the chosen sound once and waits until the output really consumed it;
    // empty when it was heard, else why not. Never throws.
    QCoro::Task<QString> testAlertSound();
    // The folder of the local alarm journal, opened in the file manager.
    QCoro::Task<> openAlarmJournalFolder();
    QCoro::Task<> openAlertSoundsFolder();
    std::optional<QString> alertSoundFilePath() const;
    QString alertSoundFileLabel() const;
    // Why the chosen sound is not played (the built-in siren is), for the operator; empty otherwise.
    QString alertSoundFileProblem() const;
    static const QStringList& alertSoundExtensions();
    // A sound file larger than this is not imported (nor copied past it, should it grow meanwhile).
    static constexpr qint64 maxAlertSoundFileBytes = 50LL * 1024 * 1024;

    // Back-end operations. Each sends one request through `api`; errors propagate unless stated.
    // Shared lists are replaced only after the whole answer was decoded, then changed() is emitted
    // once; follow-up refreshes run in order and a failing one fails the operation.
    // Plain objects and lists (contacts, logs, configuration, ...) are handed over as decoded JSON.
    // Operations that take `fields` read the texts as typed (keys as in the request body) and apply
    // the trimming, null and number rules themselves.

    // Dashboard, statistics, occurrences (app_services_monitoring.cpp)
    QCoro::Task<DashboardModel> fetchDashboard();
    QCoro::Task<EstatisticasModel> fetchEstatisticas();
    // status "aberta" or "espera"
    QCoro::Task<QList<OcorrenciaModel>> fetchOcorrencias(QString status);
    QCoro::Task<QList<OcorrenciaModel>> fetchOcorrenciasEspera();
    QCoro::Task<OcorrenciaModel> fetchOcorrencia(int id);
    QCoro::Task<OcorrenciaModel> travarOcorrencia(int id, bool forcar = false);
    QCoro::Task<> liberarOcorrencia(int id);
    QCoro::Task<> esperaOcorrencia(int id, int minutos, QString observacao);
    QCoro::Task<> resolverOcorrencia(int id, QString descricao, QString motivo);
    QCoro::Task<> reabrirOcorrencia(int id);
    QCoro::Task<> salvarObservacao(int id, QString texto);
    // canal: "sms", "email" or "ligacao"
    QCoro::Task<nlohmann::json> enviarComunicacaoOcorrencia(int id, QString contatoNome, QString canal);
    QCoro::Task<nlohmann::json> fetchOcorrenciaEventos(int id);
    QCoro::Task<nlohmann::json> fetchOcorrenciaLogs(int id);
    QCoro::Task<nlohmann::json> fetchOcorrenciaComunicacaoLogs(int id);
    // Never fails: 5 unless the configuration gives a whole number of minutes above 0.
    QCoro::Task<int> fetchEsperaMinutosPadrao();

    // Events, connections, map, armed panels, audit, reports, configuration (app_services_monitoring.cpp)
    // Never fails: on any error the current list is returned and nobody is notified. The recent
    // events (the dashboard's, reloaded by messages) are merged like the other shared lists.
    static constexpr int kEventosRecentes = 20;
    QCoro::Task<QList<EventoModel>> fetchEventos(int limit);
    QCoro::Task<QList<EventoModel>> searchEventos(QString codigoConta, QString fabricante, QString texto);
    QCoro::Task<QList<ConexaoModel>> fetchConexoes();
    QCoro::Task<QList<IpBloqueadoModel>> fetchIpsBloqueados();
    QCoro::Task<> bloquearConexao(QString codigoConta, QString fabricante, QString ip, QString mac,
                                  QString motivo);
    QCoro::Task<> desbloquearConexao(QString fabricante, QString ip, QString mac);
    QCoro::Task<> deleteConexao(int id);
    QCoro::Task<QList<MapaPontoModel>> fetchMapaPontos();
    // status "armado", "desarmado", "todas"; empty asks without a filter
    QCoro::Task<QList<ClienteModel>> fetchCentraisArmadas(QString status);
    QCoro::Task<nlohmann::json> fetchAuditoria();
    QCoro::Task<QString> fetchRelatorio(RelatorioParams params);
    QCoro::Task<QByteArray> fetchRelatorioBytes(RelatorioParams params);
    // Fails with TimeoutError after 8 seconds without an answer.
    QCoro::Task<nlohmann::json> fetchServerConfig();
    QCoro::Task<nlohmann::json> updateServerConfig(nlohmann::json config);
    QCoro::Task<nlohmann::json> fetchComunicacaoConfig();
    // fields: the form as typed; smtp_password / sms_api_key are sent only when typed.
    QCoro::Task<nlohmann::json> updateComunicacaoConfig(nlohmann::json fields);

    // Clients and their sub-resources (app_services_clients.cpp)
    QCoro::Task<QList<ClienteModel>> fetchClientes(QString query = {});
    QCoro::Task<ClienteModel> fetchCliente(int id);
    QCoro::Task<ClienteModel> createCliente(QString codigoConta, QString fabricante, QString mac,
                                            QString nome, QString senhaAcessoRemoto, QString senhaMaster);
    // body: as built by the client data form or the panel tab
    QCoro::Task<ClienteModel> updateCliente(int id, nlohmann::json body);
    QCoro::Task<> deleteCliente(int id);
    QCoro::Task<nlohmann::json> fetchClienteInfo(int id);
    QCoro::Task<nlohmann::json> fetchClienteConexao(int id);
    QCoro::Task<nlohmann::json> fetchClienteContatos(int id);
    QCoro::Task<ClienteSenhasStatusModel> fetchClienteSenhasStatus(int id);
    // Never raises ApiException: a refusal comes back as {"ok": false, "message": ...}.
    QCoro::Task<nlohmann::json> comandoRemoto(int id, bool arm);

    QCoro::Task<nlohmann::json> fetchContatosProvidencia(int clienteId);
    QCoro::Task<nlohmann::json> createContato(int clienteId, nlohmann::json fields);
    QCoro::Task<nlohmann::json> updateContato(int clienteId, int contatoId, nlohmann::json fields);
    QCoro::Task<> deleteContato(int clienteId, int contatoId);
    QCoro::Task<nlohmann::json> fetchUsuarios(int clienteId);
    QCoro::Task<nlohmann::json> createUsuario(int clienteId, nlohmann::json fields);
    // fields: texts, plus `ativo` as a JSON bool
    QCoro::Task<nlohmann::json> updateUsuario(int clienteId, int usuarioId, nlohmann::json fields);
    QCoro::Task<> deleteUsuario(int clienteId, int usuarioId);
    QCoro::Task<nlohmann::json> fetchSetoresZona(int clienteId);
    QCoro::Task<nlohmann::json> createSetorZona(int clienteId, nlohmann::json fields);
    QCoro::Task<nlohmann::json> updateSetorZona(int clienteId, int zonaId, nlohmann::json fields);
    QCoro::Task<> deleteSetorZona(int clienteId, int zonaId);
    QCoro::Task<nlohmann::json> fetchSetores(int clienteId);
    QCoro::Task<nlohmann::json> createSetor(int clienteId, nlohmann::json fields);
    QCoro::Task<nlohmann::json> updateSetor(int clienteId, int setorId, nlohmann::json fields);
    QCoro::Task<> deleteSetor(int clienteId, int setorId);
    QCoro::Task<QList<CameraModel>> fetchClienteCameras(int clienteId);
    // fields: local, equipamento, endereco (the typed address: rtsp URL or IP)
    QCoro::Task<nlohmann::json> createCamera(int clienteId, nlohmann::json fields);
    QCoro::Task<nlohmann::json> updateCamera(int clienteId, int cameraId, nlohmann::json fields);
    QCoro::Task<> deleteCamera(int clienteId, int cameraId);

    // Service orders (app_services_orders.cpp)
    QCoro::Task<QList<OrdemServicoModel>> fetchOrdens(std::optional<QString> status = std::nullopt);
    QCoro::Task<OrdemServicoModel> fetchOrdem(int id);
    // No client id: an order without a client.
    QCoro::Task<OrdemServicoModel> createOrdem(std::optional<int> clienteId, QString motivo,
                                               QString observacoes, QString prioridade, QString problema,
                                               QString tecnico);
    // fields: motivo, problema, tecnico, observacoes, prioridade, status as typed/chosen
    QCoro::Task<OrdemServicoModel> updateOrdem(int id, nlohmann::json fields);
    QCoro::Task<nlohmann::json> fetchOrdemAnexos(int id);
    // The file is read from `source` as it is sent; `transfer` reports progress and may stop it.
    QCoro::Task<nlohmann::json> uploadOrdemAnexo(int id, QIODevice* source, QString fileName,
                                                 Transfer* transfer = nullptr);
    // The file's bytes, undecoded, written to `sink` as they arrive.
    QCoro::Task<> downloadOrdemAnexo(int id, int anexoId, QIODevice* sink, Transfer* transfer = nullptr);
    QCoro::Task<> deleteOrdemAnexo(int id, int anexoId);

    // Operators and companies (app_services_admin.cpp)
    QCoro::Task<QList<OperadorModel>> fetchOperadores();
    QCoro::Task<OperadorModel> createOperador(bool admin, QString login, QString nome,
                                              OperadorPermissoes::Set permissoes, QString senha);
    // body: from the edit dialog or the password dialog, as they build it
    QCoro::Task<OperadorModel> updateOperador(int id, nlohmann::json body);
    QCoro::Task<nlohmann::json> fetchEmpresas();

Q_SIGNALS:
    void changed();
    // The server ended the session (its refresh token was refused): the operator is logged out
    // and told why.
    void sessionExpired(const QString& message);
    void channelChanged();
    // The sound output started or stopped working (soundProblem()).
    void soundChanged();
    // Every real-time message, after the console's own handling (screens that react to a kind).
    void notificationReceived(const korva::WsNotification& notification);

private:
    AppServices(Dependencies dependencies, std::unique_ptr<ApiClient> api);
    static std::unique_ptr<AppServices> open(Dependencies dependencies);

    // The loads behind the coalesced refreshers (fetchDashboard, fetchOcorrencias, ...).
    QCoro::Task<> loadDashboard();
    QCoro::Task<> loadOcorrencias(QString status);
    QCoro::Task<> loadEventos(int limit);
    QCoro::Task<> loadConexoes();
    // Throws SessionChangedError when the session that asked (`session`) is no longer the current.
    void ensureSession(quint64 session) const;
    void markUpdated();
    // Everything of the company shown (lists, dashboard, alert, acknowledgement); not the blocked
    // addresses, which wait for their next fetch.
    void clearCompanyState();
    // Logout, and the end of a session the server refused.
    // What went wrong deleting the stored session, if anything (the session has ended anyway).
    QCoro::Task<std::optional<QString>> endSession(bool releaseLocks);
    QCoro::Task<bool> releaseLocks(QList<qint64> ids);
    void onSessionRefused();
    void updateLossAlert();
    // The list-specific steps of loading the open occurrences.
    void _persistActiveOccurrenceIds();
    // The one writer of the company slug the next login screen shows (stored as given).
    void rememberEmpresa(const QString& slug);
    QCoro::Task<> _startOcorrenciaSirene();
    QCoro::Task<> _refreshAfterWsReconnect();
    // A reload a real-time message asks for: paced by the burst gap (CoalescedReload::Origin::Message).
    void reloadForMessage(CoalescedReload& reload, const char* what);
    void startOcorrenciaReloads();
    // A lock change message ({ocorrencia_id, operador_travado_id?, operador_travado_nome?}) given to
    // the queue; a message without a readable id changes nothing, one without a holder key tells
    // nothing of the holder.
    void aplicarTrava(const nlohmann::json& data);
    // Replaces a shared list (or record) and notifies once.
    template <class T> void replaceAndNotify(T& field, T value) {
        field = std::move(value);
        Q_EMIT changed();
    }

    std::shared_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<CredentialStore> m_credentials;
    std::shared_ptr<SettingsStore> m_prefs;
    std::unique_ptr<ApiClient> m_api;
    Clock* m_clock;
    AlertService* m_alerts;
    std::unique_ptr<WebSocketService> m_ws;
    std::shared_ptr<FileDialogs> m_fileDialogs;
    std::shared_ptr<FileManager> m_fileManager;
    // Raises when the host gave none.
    FileManager& fileManager() const;

    std::optional<OperadorModel> m_me;
    std::optional<DashboardModel> m_dashboard;
    CentralQueue m_fila;
    QList<EventoModel> m_eventos;
    QList<ConexaoModel> m_conexoes;
    QList<IpBloqueadoModel> m_ipsBloqueados;
    QList<ClienteModel> m_clientes;
    // Moves on at login, company switch and logout: answers of an earlier session are dropped.
    quint64 m_sessionGeneration = 0;
    std::optional<QDateTime> m_ultimaAtualizacao;
    std::unique_ptr<CoalescedReload> m_dashboardReload;
    std::unique_ptr<CoalescedReload> m_abertasReload;
    std::unique_ptr<CoalescedReload> m_esperaReload;
    std::unique_ptr<CoalescedReload> m_eventosReload;
    std::unique_ptr<CoalescedReload> m_conexoesReload;
    std::unique_ptr<ClockTimer> m_lossTimer;
    bool m_lossAlerting = false;
    bool m_channelLostJournaled = false;
    bool m_fcmServidorConfigurado = false;
    bool m_fcmDispositivoRegistrado = false;
    std::optional<QString> m_alertSoundsDirectory;
};

} // namespace korva
