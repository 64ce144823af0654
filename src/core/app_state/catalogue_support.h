#pragma once

#include "models/api_models.h"
#include "services/api_client.h"

#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <variant>

// Small pieces every catalogue file of AppServices uses to read answers and write paths.
namespace korva::catalogue {

inline nlohmann::json listOf(const ApiResponse& response) {
    return decodeList(response.utf8());
}

inline nlohmann::json objectOf(const ApiResponse& response) {
    return decodeMap(response.utf8());
}

template <class T> QList<T> recordsOf(const ApiResponse& response) {
    return decodeRecordList<T>(response.utf8());
}

// Larger answers are decoded on a worker thread: thousands of connections must not hold the UI
// thread (an alarm arriving meanwhile is handled at once). Small ones are not worth the hop.
inline constexpr qsizetype kDecodeInlineLimit = 64 * 1024;

template <class T> QCoro::Task<QList<T>> decodedRecords(ApiResponse response) {
    if (response.body.size() <= kDecodeInlineLimit)
        co_return recordsOf<T>(response);
    using Result = std::variant<QList<T>, std::exception_ptr>;
    QFuture<Result> future = QtConcurrent::run([answer = std::move(response)]() -> Result {
        try {
            return recordsOf<T>(answer);
        } catch (...) {
            return std::current_exception();
        }
    });
    Result result = co_await future;
    if (const std::exception_ptr* failure = std::get_if<std::exception_ptr>(&result))
        std::rethrow_exception(*failure);
    QList<T> records = std::get<QList<T>>(std::move(result));
    co_return records;
}

template <class T> T recordOf(const ApiResponse& response) {
    return T::fromJson(objectOf(response));
}

// "/base/{id}/rest" with ids in decimal.
inline QString path(const char* pattern, qint64 id) {
    return QString::fromLatin1(pattern).arg(id);
}

inline QString path(const char* pattern, qint64 id, qint64 item) {
    return QString::fromLatin1(pattern).arg(id).arg(item);
}

} // namespace korva::catalogue
