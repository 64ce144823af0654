#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace korva {

// What a screen receives from the router: its location's parameters and the navigation extras.
class RouteParams {
public:
    RouteParams() = default;
    // `location` is path + query ("/liveClienteDetalhe?id=12").
    RouteParams(const QString& location, QVariantMap extra = {}, QVariantMap pathParams = {});

    const QString& path() const { return m_path; }
    const QVariantMap& queryParams() const { return m_query; }
    const QVariantMap& pathParams() const { return m_pathParams; }
    // The navigation extras as an object (absent: empty).
    const QVariantMap& extraMap() const { return m_extra; }
    // Path, query and extras together; where a name occurs more than once the extras win over the
    // query, and the query over the path.
    QVariantMap allParams() const;

    // Completed asynchronous values first, then allParams(); an invalid QVariant when absent. Texts
    // are handed over as texts, unconverted.
    QVariant getParam(const QString& name) const;

    // A parameter read as a decimal integer: none when absent or malformed ("abc", "12x", "").
    std::optional<int> intParam(const QString& name) const;
    // A parameter as text; none when absent.
    std::optional<QString> textParam(const QString& name) const;

private:
    QString m_path;
    QVariantMap m_query;
    QVariantMap m_pathParams;
    QVariantMap m_extra;
    QVariantMap m_futureValues; // asynchronous parameter loaders: none in this console
};

} // namespace korva
