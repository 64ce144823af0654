#pragma once

#include "models/api_models.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korva {

class ApiClient;
class CredentialStore;
class SettingsStore;

// The one service object of the console: every back-end operation, and the observable state that
// screens show. "Notify listeners" is the changed() signal, emitted synchronously.
class AppServices : public QObject {
    Q_OBJECT
public:
    // What the host (or a test) hands in. Unset members get the real per-user implementations.
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<CredentialStore> credentials;
        std::shared_ptr<QNetworkAccessManager> network;
    };

    // Fills the process-wide slot on the first call; every later call returns that instance at once.
    static QCoro::Task<AppServices*> init(Dependencies dependencies = {});
    // The instance; throws KorvaError before init() has completed.
    static AppServices& I();

    // An independent instance for tests: nothing process-wide is touched.
    static QCoro::Task<std::unique_ptr<AppServices>> create(Dependencies dependencies);
    ~AppServices() override;

    ApiClient& api() const { return *m_api; }
    SettingsStore& prefs() const { return *m_prefs; }

    const std::optional<OperadorModel>& me() const { return m_me; }
    const std::optional<DashboardModel>& dashboard() const { return m_dashboard; }
    const QList<OcorrenciaModel>& ocorrencias() const { return m_ocorrencias; }
    const QList<OcorrenciaModel>& ocorrenciasEspera() const { return m_ocorrenciasEspera; }
    const QList<EventoModel>& eventos() const { return m_eventos; }
    const QList<ConexaoModel>& conexoes() const { return m_conexoes; }
    const QList<IpBloqueadoModel>& ipsBloqueados() const { return m_ipsBloqueados; }
    const QList<ClienteModel>& clientes() const { return m_clientes; }
    const std::optional<OcorrenciaModel>& alertaAtual() const { return m_alertaAtual; }
    bool alertaAtivo() const { return m_alertaAtivo; }
    bool alarmeAtendido() const { return m_alarmeAtendido; }
    bool fcmServidorConfigurado() const { return m_fcmServidorConfigurado; }
    bool fcmDispositivoRegistrado() const { return m_fcmDispositivoRegistrado; }
    const std::optional<QString>& alertSoundsDirectory() const { return m_alertSoundsDirectory; }

    QString baseUrl() const;
    // Whether the logged-in operator may open a module; false when nobody is logged in.
    bool canAccess(const QString& key) const;

Q_SIGNALS:
    void changed();

private:
    AppServices(Dependencies dependencies, std::unique_ptr<ApiClient> api);

    std::shared_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<CredentialStore> m_credentials;
    std::shared_ptr<SettingsStore> m_prefs;
    std::unique_ptr<ApiClient> m_api;

    std::optional<OperadorModel> m_me;
    std::optional<DashboardModel> m_dashboard;
    QList<OcorrenciaModel> m_ocorrencias;
    QList<OcorrenciaModel> m_ocorrenciasEspera;
    QList<EventoModel> m_eventos;
    QList<ConexaoModel> m_conexoes;
    QList<IpBloqueadoModel> m_ipsBloqueados;
    QList<ClienteModel> m_clientes;
    std::optional<OcorrenciaModel> m_alertaAtual;
    bool m_alertaAtivo = false;
    bool m_alarmeAtendido = false;
    bool m_fcmServidorConfigurado = false;
    bool m_fcmDispositivoRegistrado = false;
    std::optional<QString> m_alertSoundsDirectory;
};

} // namespace korva
