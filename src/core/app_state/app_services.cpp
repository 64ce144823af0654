/*
 * Builds the console's service object and keeps its one process-wide instance. open() fills in
 * missing dependencies and creates the API client. The constructor wires the real-time channel,
 * the alert service and the API client's session refusal to this object, and sets up one paced
 * reload per shared list. init() publishes the instance before the stored tokens are read, while
 * create() waits for them and leaves the global slot alone. The loss timer and the m_lossAlerting
 * and m_channelLostJournaled flags decide when the channel-loss alert sounds, repeats and stops,
 * and when the journal records a loss and a restore.
 */
#include "app_state/app_services.h"
#include "services/tls_trust.h"

#include "config/app_config.h"
#include "config/keychain_credential_store.h"
#include "config/settings_store.h"
#include "errors.h"
#include "platform/clock.h"
#include "services/alarm_journal.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/coalesced_reload.h"
#include "services/occurrence_ids.h"
#include "services/websocket_service.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>

namespace korva {

Q_LOGGING_CATEGORY(lcServices, "korva.services")

namespace {
// The process-wide slot: empty until init() fills it, never cleared, never freed (the instance
// lives until the process ends, past the application object).
AppServices* g_services = nullptr;
} // namespace

// The initializers run in the header's declaration order: m_ws reads *m_api and *m_clock, so both
// must already be set. The reload lambdas capture this but only call the load methods later, once
// the object is complete.
AppServices::AppServices(Dependencies dependencies, std::unique_ptr<ApiClient> api)
    : m_network(dependencies.network)
    , m_credentials(dependencies.credentials)
    , m_prefs(dependencies.settings)
    , m_api(std::move(api))
    , m_clock(dependencies.clock ? dependencies.clock : &Clock::system())
    , m_alerts(dependencies.alerts ? dependencies.alerts : &AlertService::I())
    , m_ws(std::make_unique<WebSocketService>(*m_api, *m_clock))
    , m_fileDialogs(dependencies.fileDialogs)
    , m_fileManager(dependencies.fileManager)
    , m_dashboardReload(std::make_unique<CoalescedReload>([this] { return loadDashboard(); }, m_clock,
                                                          dependencies.burstReloadGap))
    , m_abertasReload(std::make_unique<CoalescedReload>(
          [this] { return loadOcorrencias(QStringLiteral("aberta")); }, m_clock, dependencies.burstReloadGap))
    , m_esperaReload(std::make_unique<CoalescedReload>(
          [this] { return loadOcorrencias(QStringLiteral("espera")); }, m_clock, dependencies.burstReloadGap))
    , m_eventosReload(std::make_unique<CoalescedReload>([this] { return loadEventos(kEventosRecentes); },
                                                        m_clock, dependencies.burstReloadGap))
    , m_conexoesReload(std::make_unique<CoalescedReload>([this] { return loadConexoes(); }, m_clock,
                                                         dependencies.burstReloadGap))
    , m_lossTimer(m_clock->createTimer()) {
    // Observers redraw when the channel goes up or down, even when no list changed.
    connect(m_ws.get(), &WebSocketService::connectedChanged, this, &AppServices::changed);
    // Connected before channelChanged so the loss timer is already started or stopped when
    // observers redraw; Qt calls direct slots in connection order.
    connect(m_ws.get(), &WebSocketService::stateChanged, this, &AppServices::updateLossAlert);
    connect(m_ws.get(), &WebSocketService::stateChanged, this, &AppServices::channelChanged);
    // One journal entry per outage. Two disconnections in a row while logged in record one loss,
    // and the next connection records one restore. A connection with no recorded loss, for example
    // the first one, records nothing.
    connect(m_ws.get(), &WebSocketService::connectedChanged, this, [this](bool connected) {
        if (!connected && isLoggedIn() && !m_channelLostJournaled) {
            m_channelLostJournaled = true;
            m_alerts->journal().channelLost(QStringLiteral("sem resposta do servidor"));
        } else if (connected && std::exchange(m_channelLostJournaled, false)) {
            m_alerts->journal().channelRestored();
        }
    });
    connect(m_alerts, &AlertService::soundProblemChanged, this, &AppServices::soundChanged);
    // Every message reaches the alarm handling exactly once, whatever screen is shown.
    connect(m_ws.get(), &WebSocketService::notificationReceived, this, &AppServices::onWsNotification);
    // The reload runs detached, so a failure is only labelled and never reaches the channel.
    m_ws->setReconnectionCallback(
        [this] { detach(_refreshAfterWsReconnect(), "reload after reconnection"); });
    connect(m_api.get(), &ApiClient::sessionRefused, this, &AppServices::onSessionRefused);
    // Setting m_lossAlerting keeps updateLossAlert from restarting the timer, and the single-shot
    // restart here makes the repeat. A channel down for 130 seconds sounds at 60 and 120.
    connect(m_lossTimer.get(), &ClockTimer::timeout, this, [this] {
        // Repeated every lossAlertDelay while the channel stays down.
        m_lossAlerting = true;
        m_lossTimer->start(lossAlertDelay, true);
        detach(m_alerts->alertaConexaoPerdida(), "connection loss alert");
    });
    // The chosen alert sound decoded now, so the first alarm starts from memory.
    if (const std::optional<QString> sound = m_prefs->text(SettingsKeys::alertSoundFile);
        sound && !sound->isEmpty()) {
        // The kept set is narrowed to the chosen file before decoding it, so only that sound stays
        // decoded.
        m_alerts->keepDecodedOnly({*sound});
        detach(withoutResult(m_alerts->prepareSound(*sound)), "decoding the chosen alert sound");
    }
}

AppServices::~AppServices() = default;

// Only the shared members get defaults here. A null clock or alert service is resolved by the
// constructor instead.
std::unique_ptr<AppServices> AppServices::open(Dependencies dependencies) {
    if (!dependencies.settings)
        dependencies.settings = std::make_shared<SettingsStore>();
    if (!dependencies.credentials)
        dependencies.credentials = std::make_shared<KeychainCredentialStore>();
    if (!dependencies.network)
        dependencies.network = std::make_shared<QNetworkAccessManager>();
    std::unique_ptr<ApiClient> api = ApiClient::open(dependencies.network.get(), dependencies.settings.get(),
                                                     dependencies.credentials.get(), dependencies.clock);
    return std::unique_ptr<AppServices>(new AppServices(std::move(dependencies), std::move(api)));
}

QCoro::Task<std::unique_ptr<AppServices>> AppServices::create(Dependencies dependencies) {
    std::unique_ptr<AppServices> services = open(std::move(dependencies));
    // Unlike init(), the caller gets the instance only after the stored tokens were read.
    co_await services->m_api->storedTokensLoaded();
    co_return services;
}

QCoro::Task<AppServices*> AppServices::init(Dependencies dependencies) {
    // A later call ignores its dependencies and returns the first instance as it is.
    if (g_services)
        co_return g_services;
    // The stored session is still being read (a keychain may take seconds): the window opens
    // meanwhile, and the session restore waits for it.
    // The alert service's own init (the notification service: the session bus) is the caller's,
    // once the first frame is shown: nothing notifies before sign-in.
    g_services = open(std::move(dependencies)).release();
    // The built-in default replaces whatever base URL was stored, at every start.
    g_services->m_api->setBaseUrl(AppConfig::defaultBaseUrl());
    // A bundle that fails to load only logs a warning; the instance is still published and
    // returned.
    if (const QString caBundle = AppConfig::caBundlePath(); !caBundle.isEmpty()) {
        try {
            g_services->m_api->addCaCertificates(loadCaBundle(caBundle));
        } catch (const KorvaError& error) {
            // Connections to a server of that authority are refused then, with their own message.
            qWarning().noquote() << error.message();
        }
    }
    co_return g_services;
}

QCoro::Task<AppServices*> AppServices::init() {
    Dependencies real;
    co_return co_await init(std::move(real));
}

AppServices& AppServices::I() {
    if (!g_services)
        throw KorvaError(QStringLiteral("AppServices não inicializado. Chame init() no main."));
    return *g_services;
}

QString AppServices::baseUrl() const {
    return m_api->baseUrl();
}

QString AppServices::mapTileUrl() const {
    // An unset setting falls back to the default. A stored empty text stays empty, skips the check
    // and means the offline base map only.
    const QString url = m_prefs->text(SettingsKeys::mapTileUrl).value_or(SettingsKeys::defaultMapTileUrl());
    if (!url.isEmpty() && !AppConfig::tileUrlAllowed(url)) {
        qCWarning(lcServices) << "map tile address refused (https only, or http on this computer):" << url;
        return {};
    }
    return url;
}

QString AppServices::mapTileUserAgent() const {
    const QString contact = m_prefs->text(SettingsKeys::mapTileContact).value_or(QString()).trimmed();
    const QString agent = QStringLiteral("KORVA/") + AppConfig::version();
    // With the contact "central 24h" this gives "KORVA/<version> (+central 24h)". A blank or
    // whitespace-only contact gives the plain agent.
    return contact.isEmpty() ? agent : agent + QStringLiteral(" (+") + contact + u')';
}

bool AppServices::canAccess(const QString& key) const {
    return m_me.has_value() && m_me->canAccess(key);
}

bool AppServices::channelUp() const {
    return m_ws->connected();
}

std::optional<QDateTime> AppServices::channelLostSince() const {
    return m_ws->lostSince();
}

std::optional<QDateTime> AppServices::channelNextAttempt() const {
    return m_ws->nextAttemptAt();
}

// Answers that arrive after a login, company switch or logout carry an older generation and are
// rejected here.
void AppServices::ensureSession(quint64 session) const {
    if (session != m_sessionGeneration)
        throw SessionChangedError();
}

void AppServices::markUpdated() {
    m_ultimaAtualizacao = m_clock->now();
}

// The operator and the blocked addresses are kept, and changed() is not emitted: the caller
// notifies.
void AppServices::clearCompanyState() {
    m_dashboard.reset();
    m_fila.clear();
    m_eventos.clear();
    m_conexoes.clear();
    m_clientes.clear();
    m_ultimaAtualizacao.reset();
}

// With no locks held, nothing is sent. Otherwise the limit bounds all releases together, and a
// timeout or error is swallowed.
QCoro::Task<> AppServices::releaseHeldLocks(std::chrono::milliseconds limit) {
    const QList<qint64> ids = m_fila.locksHeld();
    if (ids.isEmpty())
        co_return;
    co_await ignoringErrors(
        withTimeout(releaseLocks(ids), *m_clock, limit, QStringLiteral("liberação dos atendimentos")));
}

// Each release already swallows its own errors, so this always yields true once all have finished.
QCoro::Task<bool> AppServices::releaseLocks(QList<qint64> ids) {
    // All at once: the wait is bounded as a whole.
    std::vector<QCoro::Task<>> releases;
    for (const qint64 id : ids)
        releases.push_back(ignoringErrors(liberarOcorrencia(int(id))));
    for (QCoro::Task<>& release : releases)
        co_await release;
    co_return true;
}

// The channel counts as down only for a logged-in operator with a loss time. The timer is not
// restarted while it runs or while the alert is already sounding, because the timeout handler
// re-arms it itself.
void AppServices::updateLossAlert() {
    const bool down = isLoggedIn() && m_ws->lostSince().has_value();
    if (down) {
        if (!m_lossTimer->isActive() && !m_lossAlerting)
            m_lossTimer->start(lossAlertDelay, true);
        return;
    }
    m_lossTimer->stop();
    // The cancel is sent only when an alert actually sounded, so a brief outage under the delay
    // sends nothing.
    if (std::exchange(m_lossAlerting, false))
        detach(m_alerts->cancelConexaoPerdida(), "connection loss alert: cancel");
}

// The stored ids follow the open list's order, and an empty list stores an empty set over the old
// one.
void AppServices::_persistActiveOccurrenceIds() {
    QList<qint64> ids;
    ids.reserve(ocorrencias().size());
    for (const OcorrenciaModel& ocorrencia : ocorrencias())
        ids.append(ocorrencia.id);
    OccurrenceIds(*m_prefs).replace(ids);
}

// Stored without trimming or checking; an empty slug is written as is.
void AppServices::rememberEmpresa(const QString& slug) {
    m_prefs->setText(SettingsKeys::empresaSlug, slug);
}

} // namespace korva
