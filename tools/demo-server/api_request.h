#pragma once

#include "demo_server.h"

#include <QHostAddress>
#include <QList>
#include <QUrlQuery>

namespace korva::demo {

struct Operador;
struct Tenant;

// A request on its way through the router, with the session it was authenticated for.
struct ApiRequest {
    LoggedRequest raw;
    QUrlQuery query;
    QHostAddress peer;
    QList<qint64> ids;            // integer path segments matched by "{id}"
    Operador* operador = nullptr; // set on authenticated routes
    qint64 sessao = 0;            // the session of the request's token (authenticated routes)
    Tenant* empresa = nullptr;    // the company the session works in
    Tenant* home = nullptr;       // the operator's own company
};

} // namespace korva::demo
