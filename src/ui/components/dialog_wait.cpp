/*
 * Turns a dialog's end into an awaitable result, resuming on either its finished signal or its
 * destruction.
 */
#include "components/dialog_wait.h"

#include "services/async.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

#include <memory>

namespace korva {

QCoro::Task<int> showAndWait(QDialog* dialog) {
    auto latch = std::make_shared<detail::Latch>();
    // Starts as Rejected, so a dialog destroyed before finishing resumes the caller with Rejected.
    auto result = std::make_shared<int>(QDialog::Rejected);
    auto fired = qCoro(latch.get(), &detail::Latch::fired);
    QPointer<QDialog> guard(dialog);
    QObject::connect(dialog, &QDialog::finished, latch.get(), [latch, result](int code) {
        *result = code;
        Q_EMIT latch->fired();
    });
    QObject::connect(dialog, &QObject::destroyed, latch.get(), [latch] { Q_EMIT latch->fired(); });
    dialog->open();
    co_await fired;
    // The QPointer is null when the dialog was already destroyed, and then deleteLater is skipped.
    if (guard)
        guard->deleteLater();
    co_return *result;
}

} // namespace korva
