/*
 * Sets up a test's link to an in-process demo back end. It holds one process-wide network manager
 * shared by every fixture and client, a listening server, and private settings and credentials.
 * makeClient() gives an ApiClient aimed at the server, and signIn() then logs it in with a demo
 * login so its requests carry tokens. roundTrip() waits for one answered request so that earlier
 * traffic has reached the server.
 */
#include "demo_fixture.h"

#include "config/credential_store.h"
#include "config/settings_store.h"
#include "run_task.h"
#include "services/api_client.h"
#include "test_env.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

namespace korva::test {

std::shared_ptr<QNetworkAccessManager> processNetwork() {
    // Like the console: one manager for the whole run, never deleted.
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    // The no-op deleter lets the manager be handed out as a shared_ptr without any holder ever
    // deleting it.
    return std::shared_ptr<QNetworkAccessManager>(network, [](QNetworkAccessManager*) {});
}

void roundTrip(demo::DemoServer& server) {
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/_sim/ws-clients")));
    request.setRawHeader("X-Sim-Key", server.simKey().toUtf8());
    QNetworkReply* reply = processNetwork()->get(request);
    // Waits up to 5 s while processing events; a back end that never answers aborts the whole test
    // process.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        qFatal("roundTrip: the demo back end did not answer");
    reply->deleteLater();
}

DemoFixture::DemoFixture(demo::DemoOptions options)
    : server(std::move(options))
    , settings(std::make_shared<SettingsStore>(tempSettingsPath()))
    , credentials(std::make_shared<InMemoryCredentialStore>())
    , network(processNetwork()) {
    // A port of 0 from listen() is taken as failing to bind.
    if (server.listen() == 0)
        qFatal("demo back end could not listen");
}

DemoFixture::~DemoFixture() = default;

std::unique_ptr<ApiClient> DemoFixture::makeClient() {
    auto client = test::runTask(ApiClient::create(network.get(), settings.get(), credentials.get()));
    client->setBaseUrl(server.baseUrl());
    return client;
}

void DemoFixture::signIn(ApiClient& client, int index) {
    // at() asserts on a bad index, so `index` must be below the number of demo logins.
    const demo::DemoLogin who = server.demoLogins().at(index);
    const nlohmann::json body = {{"login", who.login.toStdString()},
                                 {"senha", who.senha.toStdString()},
                                 {"empresa", who.empresaSlug.toStdString()}};
    const ApiResponse response = test::runTask(client.post(QStringLiteral("/auth/login"), body, false));
    const nlohmann::json answer = nlohmann::json::parse(response.body.toStdString());
    test::runTask(client.setToken(QString::fromStdString(answer.at("access_token").get<std::string>()),
                                  QString::fromStdString(answer.at("refresh_token").get<std::string>())));
}

} // namespace korva::test
