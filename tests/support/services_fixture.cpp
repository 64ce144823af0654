#include "services_fixture.h"

#include "config/credential_store.h"
#include "config/settings_store.h"
#include "run_task.h"
#include "services/api_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace korva::test {

namespace {
Platform withAudio(Platform platform, std::shared_ptr<AudioPlayerFactory> audio) {
    if (audio)
        platform.audio = std::move(audio);
    return platform;
}
} // namespace

ServicesFixture::ServicesFixture(std::chrono::milliseconds burstReloadGap, demo::DemoOptions demoOptions,
                                 std::shared_ptr<AudioPlayerFactory> audio)
    : demo(std::move(demoOptions))
    , clock(*fake.clock)
    , alerts(std::make_unique<AlertService>(withAudio(fake.platform(), std::move(audio)))) {
    // No test reaches a public tile server: a map fetches nothing unless its test serves tiles.
    demo.settings->setText(SettingsKeys::mapTileUrl, QString());
    AppServices::Dependencies dependencies{demo.settings, demo.credentials, demo.network, &clock,
                                           alerts.get(),  fileDialogs,      fileManager,  burstReloadGap};
    services = runTask(AppServices::create(dependencies));
    services->api().setBaseUrl(demo.server.baseUrl());
}

ServicesFixture::~ServicesFixture() {
    settle();
}

void ServicesFixture::settle() {
    // Answers still due after a short wait (a test's long delays) are cut off while everything
    // still exists.
    const auto quiet = [this](int ms) {
        QDeadlineTimer deadline(ms);
        int quietRounds = 0;
        while (quietRounds < 3 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            quietRounds = services->api().pendingRequests() == 0 ? quietRounds + 1 : 0;
        }
        return quietRounds >= 3;
    };
    if (!quiet(2000)) {
        services->api().abortPending();
        quiet(2000);
    }
}

void ServicesFixture::signIn(int index) {
    demo.signIn(services->api(), index);
}

} // namespace korva::test
