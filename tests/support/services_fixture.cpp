#include "services_fixture.h"

#include "config/credential_store.h"
#include "config/settings_store.h"
#include "run_task.h"
#include "services/api_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace korva::test {

ServicesFixture::ServicesFixture()
    : clock(*fake.clock)
    , alerts(std::make_unique<AlertService>(fake.platform()))
{
    AppServices::Dependencies dependencies{demo.settings, demo.credentials, demo.network, &clock,
                                           alerts.get(),  fileDialogs,       fileManager};
    services = runTask(AppServices::create(dependencies));
    services->api().setBaseUrl(demo.server.baseUrl());
}

ServicesFixture::~ServicesFixture()
{
    // Work started without waiting must end before the services it belongs to go away.
    QDeadlineTimer deadline(5000);
    int quietRounds = 0;
    while (quietRounds < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        quietRounds = services->api().pendingRequests() == 0 ? quietRounds + 1 : 0;
    }
}

void ServicesFixture::signIn(int index)
{
    demo.signIn(services->api(), index);
}

} // namespace korva::test
