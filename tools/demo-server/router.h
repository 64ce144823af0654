#pragma once

#include "api_reply.h"
#include "api_request.h"
#include "operador.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korva::demo {

// Method + path table. A pattern segment "{id}" matches a decimal integer, handed over in ApiRequest::ids.
// Every authenticated route names the modules that open it, taken from the module rules given at
// construction; a route that no rule covers is a programming error and stops the program at start.
class Router {
public:
    using Handler = std::function<ApiReply(ApiRequest&)>;
    enum class Access { Public, Session };

    // The modules of a group of routes. A pattern ending in "/**" covers that path and every path
    // under it; any other pattern only routes with exactly that pattern. An exact rule wins over "/**"
    // ones, a longer "/**" over a shorter, and a rule with a method over one for every method (empty).
    struct ModuleRule {
        QByteArray method;
        QString pattern;
        Modulos modulos;
    };

    struct Route {
        QByteArray method;
        QStringList segments;
        Access access = Access::Session;
        Handler handler;
        Modulos modulos; // the session's operator needs one of them
    };

    explicit Router(std::vector<ModuleRule> rules);

    struct Match {
        const Route* route = nullptr;
        bool pathKnown = false; // some route has this path, maybe with another method
        QList<qint64> ids;
    };

    void add(const QByteArray& method, const QString& pattern, Access access, Handler handler);
    // A member function of an endpoint class as the handler of an authenticated route.
    template <typename Api>
    void add(const QByteArray& method, const QString& pattern, Api* api, ApiReply (Api::*fn)(ApiRequest&)) {
        add(method, pattern, Access::Session, [api, fn](ApiRequest& req) { return (api->*fn)(req); });
    }
    Match match(const QByteArray& method, const QString& path) const;

private:
    const ModuleRule* ruleFor(const QByteArray& method, const QStringList& segments) const;
    static bool matchSegments(const QStringList& pattern, const QStringList& path, QList<qint64>* ids);

    std::vector<ModuleRule> m_rules;
    std::vector<Route> m_routes;
};

} // namespace korva::demo
