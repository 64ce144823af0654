/*
 * Parses a location once, at construction, into its path and fully decoded query values, and keeps
 * path parameters and extras beside them. Lookups build the merged map on each call, inserting
 * later sources over earlier ones.
 */
#include "shell/route_params.h"

#include <QUrl>
#include <QUrlQuery>

namespace korva {

RouteParams::RouteParams(const QString& location, QVariantMap extra, QVariantMap pathParams)
    : m_pathParams(std::move(pathParams))
    , m_extra(std::move(extra)) {
    const QUrl url(location);
    m_path = url.path();
    const QUrlQuery query(url);
    // With a repeated key the last value stays: "?id=1&id=2" gives "2".
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        m_query.insert(key, value);
}

QVariantMap RouteParams::allParams() const {
    QVariantMap all = m_pathParams;
    all.insert(m_query);
    all.insert(m_extra);
    return all;
}

QVariant RouteParams::getParam(const QString& name) const {
    if (const auto it = m_futureValues.constFind(name); it != m_futureValues.constEnd())
        return *it;
    return allParams().value(name);
}

std::optional<int> RouteParams::intParam(const QString& name) const {
    const QVariant value = getParam(name);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // Trimming lets " 12 " parse as 12. Base-10 toInt reports failure for "12x", "0x1F" and values
    // beyond int's range.
    const int parsed = value.toString().trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return parsed;
}

std::optional<QString> RouteParams::textParam(const QString& name) const {
    const QVariant value = getParam(name);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace korva
