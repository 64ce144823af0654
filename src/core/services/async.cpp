#include "services/async.h"

#include <QLoggingCategory>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcAsync, "korva.async")

QCoro::Task<> runDetached(QCoro::Task<> task, const char* what) {
    try {
        co_await task;
    } catch (const KorvaError& error) {
        qCWarning(lcAsync).noquote() << what << "failed:" << error.message();
    } catch (const std::exception& error) {
        qCWarning(lcAsync).noquote() << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcAsync).noquote() << what << "failed";
    }
}
} // namespace

void detach(QCoro::Task<> task, const char* what) {
    // Dropping the returned task lets the coroutine run on and free itself when it ends.
    runDetached(std::move(task), what);
}

} // namespace korva
