/*
 * Keeps the module rules handed in at construction and the routes added after them. add() splits a
 * pattern into segments and, for a Session route, copies the modules of the best rule that covers
 * it, stopping the program when no rule does. match() walks the routes in the order they were
 * added and returns the first one whose segments and method both fit, along with its {id} values.
 * A route that fits only by path still marks the path as known, so a caller can tell an unknown
 * path from a method that the path lacks.
 */
#include "router.h"

#include <algorithm>
#include <tuple>

namespace korva::demo {

Router::Router(std::vector<ModuleRule> rules)
    : m_rules(std::move(rules)) {
    // Each module a rule names must be in kModulos. One unknown name stops the program before any
    // route is added.
    for (const ModuleRule& rule : m_rules) {
        for (const std::string_view modulo : rule.modulos) {
            if (std::find(kModulos.begin(), kModulos.end(), modulo) == kModulos.end())
                qFatal("module rule %s names no module", qPrintable(rule.pattern));
        }
    }
}

void Router::add(const QByteArray& method, const QString& pattern, Access access, Handler handler) {
    Route route{method, pattern.split(u'/', Qt::SkipEmptyParts), access, std::move(handler), {}};
    if (access == Access::Session) {
        const ModuleRule* rule = ruleFor(method, route.segments);
        if (!rule)
            qFatal("no module rule covers %s %s", method.constData(), qPrintable(pattern));
        route.modulos = rule->modulos;
    }
    m_routes.push_back(std::move(route));
}

const Router::ModuleRule* Router::ruleFor(const QByteArray& method, const QStringList& segments) const {
    const ModuleRule* best = nullptr;
    std::tuple<bool, qsizetype, bool> bestRank{};
    for (const ModuleRule& rule : m_rules) {
        if (!rule.method.isEmpty() && rule.method != method)
            continue;
        QStringList ruleSegments = rule.pattern.split(u'/', Qt::SkipEmptyParts);
        const bool below = !ruleSegments.isEmpty() && ruleSegments.constLast() == u"**";
        if (below)
            ruleSegments.removeLast();
        const bool covers =
            below ? segments.mid(0, ruleSegments.size()) == ruleSegments : segments == ruleSegments;
        if (!covers)
            continue;
        const std::tuple<bool, qsizetype, bool> rank{!below, ruleSegments.size(), !rule.method.isEmpty()};
        // The comparison is strict, so between equal ranks the rule listed first stays.
        if (!best || rank > bestRank) {
            best = &rule;
            bestRank = rank;
        }
    }
    return best;
}

bool Router::matchSegments(const QStringList& pattern, const QStringList& path, QList<qint64>* ids) {
    if (pattern.size() != path.size())
        return false;
    // Cleared only once the lengths agree. match() reads ids only after a success, so values left
    // behind by a failed route are never used.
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
    // Empty parts are skipped, so "/a//b" splits the same as "/a/b".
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
