#pragma once

#include "demo_server.h"

#include <QNetworkAccessManager>

#include <memory>

namespace korva {
class ApiClient;
class InMemoryCredentialStore;
class SettingsStore;
} // namespace korva

namespace korva::test {

// The process-wide network access manager of a test (never deleted).
std::shared_ptr<QNetworkAccessManager> processNetwork();

// One request to the server and back (through its test controls, so nothing is logged): work that
// was started before has reached the server by then. For tests that check that nothing was sent,
// instead of a fixed wait.
void roundTrip(demo::DemoServer& server);

// An in-process demo back end on a free loopback port, and the stores a client needs, all private
// to one test.
struct DemoFixture {
    explicit DemoFixture(demo::DemoOptions options = {});
    ~DemoFixture();

    demo::DemoServer server;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<InMemoryCredentialStore> credentials;
    std::shared_ptr<QNetworkAccessManager> network;

    // A client whose base URL is the demo back end.
    std::unique_ptr<ApiClient> makeClient();
    // Logs in through the back end with the demo login at `index` and hands the tokens to `client`.
    void signIn(ApiClient& client, int index = 0);
};

} // namespace korva::test
