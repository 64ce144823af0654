#pragma once

#include "api_reply.h"
#include "api_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korva::demo {

// Method + path table. A pattern segment "{id}" matches a decimal integer, handed over in ApiRequest::ids.
class Router {
public:
    using Handler = std::function<ApiReply(ApiRequest&)>;
    enum class Access { Public, Session };

    struct Route {
        QByteArray method;
        QStringList segments;
        Access access = Access::Session;
        Handler handler;
    };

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
    static bool matchSegments(const QStringList& pattern, const QStringList& path, QList<qint64>* ids);

    std::vector<Route> m_routes;
};

} // namespace korva::demo
