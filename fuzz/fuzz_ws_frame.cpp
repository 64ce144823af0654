// A real-time frame from the server, decoded and handed to the console's reaction (alarm rules,
// reloads, critical-event alerts) with a signed-in session against the in-process demo back end.
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

QCoreApplication* app = nullptr;
korva::test::ServicesFixture* fixture = nullptr;

// Lets the reloads a message started reach the server and come back, so every input runs whole.
void settle() {
    QDeadlineTimer deadline(2000);
    int quiet = 0;
    while (quiet < 2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        quiet = fixture->services->api().pendingRequests() == 0 ? quiet + 1 : 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QCoreApplication(*argc, *argv);
    korva::test::isolateUserDirs();
    fixture = new korva::test::ServicesFixture();
    fixture->signIn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<korva::WsNotification> notification =
        korva::decodeWsFrame(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!notification)
        return 0;
    fixture->services->onWsNotification(*notification);
    settle();
    return 0;
}
