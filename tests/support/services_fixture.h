#pragma once

#include "app_state/app_services.h"
#include "demo_fixture.h"
#include "fake_clock.h"
#include "fake_files.h"
#include "fake_platform.h"
#include "services/alert_service.h"

#include <memory>

namespace korva::test {

// An AppServices of its own (not the process-wide one) talking to an in-process demo back end,
// with the fake platform (clock, audio, notifier, file dialogs) and its own AlertService.
struct ServicesFixture {
    // Reloads asked for by messages start at once by default: a test drives them one by one on
    // its fake clock (the gap has its own tests); benchmarks pass the console's own gap.
    // `audio`, when given, replaces the fake audio (the real sound output of the host, in the tests
    // that listen to a real sound server).
    explicit ServicesFixture(std::chrono::milliseconds burstReloadGap = {},
                             demo::DemoOptions demoOptions = {},
                             std::shared_ptr<AudioPlayerFactory> audio = nullptr);
    ~ServicesFixture();

    // Work started without waiting must end before what it reports to goes away (the services;
    // in a shell test, the screens): waits for pending requests, then cuts off what is left.
    void settle();

    DemoFixture demo;
    FakePlatform fake;
    FakeClock& clock;
    std::shared_ptr<FakeFileDialogs> fileDialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakeFileManager> fileManager = std::make_shared<FakeFileManager>();
    std::unique_ptr<AlertService> alerts;
    std::unique_ptr<AppServices> services;

    // Signs in through the demo login at `index` (its tokens go to services->api()).
    void signIn(int index = 0);
};

} // namespace korva::test
