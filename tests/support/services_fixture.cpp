#include "services_fixture.h"

#include "config/credential_store.h"
#include "config/settings_store.h"
#include "run_task.h"
#include "services/api_client.h"

namespace korva::test {

ServicesFixture::ServicesFixture()
{
    AppServices::Dependencies dependencies{demo.settings, demo.credentials, demo.network, &clock};
    services = runTask(AppServices::create(dependencies));
    services->api().setBaseUrl(demo.server.baseUrl());
}

ServicesFixture::~ServicesFixture() = default;

void ServicesFixture::signIn(int index)
{
    demo.signIn(services->api(), index);
}

} // namespace korva::test
