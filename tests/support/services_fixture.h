#pragma once

#include "app_state/app_services.h"
#include "demo_fixture.h"
#include "fake_clock.h"

#include <memory>

namespace korva::test {

// An AppServices of its own (not the process-wide one) talking to an in-process demo back end,
// with a fake clock.
struct ServicesFixture {
    ServicesFixture();
    ~ServicesFixture();

    DemoFixture demo;
    FakeClock clock;
    std::unique_ptr<AppServices> services;

    // Signs in through the demo login at `index` (its tokens go to services->api()).
    void signIn(int index = 0);
};

} // namespace korva::test
