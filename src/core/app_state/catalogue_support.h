#pragma once

#include "models/api_models.h"
#include "services/api_client.h"

#include <QString>

// Small pieces every catalogue file of AppServices uses to read answers and write paths.
namespace korva::catalogue {

inline nlohmann::json listOf(const ApiResponse& response) {
    return decodeList(response.text());
}

inline nlohmann::json objectOf(const ApiResponse& response) {
    return decodeMap(response.text());
}

template <class T> QList<T> recordsOf(const ApiResponse& response) {
    return decodeRecords<T>(listOf(response));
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
