/*
 * Declares the session endpoints under /auth, plus signup and the company list. The object holds
 * references to a DemoStore and a TokenRegistry, so both must outlive it. It also keeps its own
 * LoginThrottle, and registerRoutes attaches the private handlers to a Router.
 */
#pragma once

#include "login_throttle.h"

#include "router.h"

namespace korva::demo {

class DemoStore;
class TokenRegistry;

// Session endpoints (/auth/...), signup and the company list.
class AuthApi {
public:
    AuthApi(DemoStore& store, TokenRegistry& tokens);

    void registerRoutes(Router& router);

private:
    ApiReply login(ApiRequest& req);
    ApiReply me(ApiRequest& req);
    ApiReply refresh(ApiRequest& req);
    ApiReply switchEmpresa(ApiRequest& req);
    ApiReply fcmStatus(ApiRequest& req);
    ApiReply checkSlug(ApiRequest& req);
    ApiReply signup(ApiRequest& req);
    ApiReply empresas(ApiRequest& req);

    DemoStore& m_store;
    TokenRegistry& m_tokens;
    LoginThrottle m_throttle;
};

} // namespace korva::demo
