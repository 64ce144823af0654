#include "router.h"

namespace korva::demo {

void Router::add(const QByteArray& method, const QString& pattern, Access access, Handler handler) {
    m_routes.push_back(Route{method, pattern.split(u'/', Qt::SkipEmptyParts), access, std::move(handler)});
}

bool Router::matchSegments(const QStringList& pattern, const QStringList& path, QList<qint64>* ids) {
    if (pattern.size() != path.size())
        return false;
    ids->clear();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u"{id}") {
            bool ok = false;
            const qint64 id = path[i].toLongLong(&ok);
            // Digits only: "+1", " 1" or "1.0" name no record.
            if (!ok || path[i].isEmpty() || !path[i].front().isDigit())
                return false;
            ids->append(id);
        } else if (pattern[i] != path[i]) {
            return false;
        }
    }
    return true;
}

Router::Match Router::match(const QByteArray& method, const QString& path) const {
    Match result;
    // A trailing slash names another resource, as on the real back end.
    if (path.size() > 1 && path.endsWith(u'/'))
        return result;
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    QList<qint64> ids;
    for (const Route& route : m_routes) {
        if (!matchSegments(route.segments, segments, &ids))
            continue;
        result.pathKnown = true;
        if (route.method == method) {
            result.route = &route;
            result.ids = ids;
            return result;
        }
    }
    return result;
}

} // namespace korva::demo
