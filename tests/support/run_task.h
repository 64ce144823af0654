#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

#include <exception>
#include <optional>
#include <type_traits>

namespace korva::test {

// Runs a task to completion in a nested event loop and returns its result or rethrows its error.
// (QCoro 0.8's waitFor never returns when the task throws.) A task that has not ended after
// `deadline` ends the test program with a message: a hung coroutine fails fast, not at CTest's
// time-out (it cannot be abandoned, it still refers to this frame).
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { qFatal("runTask: the task did not end in time"); });
    watchdog.start(deadline);
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto driver = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await task;
            else
                result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = driver();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace korva::test
