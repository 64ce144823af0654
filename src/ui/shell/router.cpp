/*
 * Turns a location into a screen. resolve follows global and per-route redirects, match picks the
 * table row, and the row's build makes the page. pageChanged lets the window show it before the
 * old page is hidden and queued for deletion. A go() made while a page is being built waits in a
 * single pending slot and runs once the current navigation has finished. A change notification
 * from AppServices re-runs the redirects for the location shown.
 */
#include "shell/router.h"
#include "config/route_paths.h"

#include "app_state/app_services.h"
#include "config/legacy_routes.h"
#include "shell/page.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QUrlQuery>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcRouter, "korva.router")

// A redirect chain longer than this is a loop in the tables.
constexpr int kMaxRedirects = 8;
} // namespace

Router::Router(AppServices& services, QList<RouteEntry> routes, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_routes(std::move(routes)) {
    // Every notification re-checks the location shown (login, logout, company switch).
    connect(&m_services, &AppServices::changed, this, &Router::refresh);
}

Router::~Router() = default;

const QStringList& Router::publicRoutes() {
    static const QStringList publicPaths = {routes::splash, routes::login, routes::signup, routes::root};
    return publicPaths;
}

// Legacy paths are checked before the session, so an old path is rewritten even when signed out.
// "/" and the splash path are never redirected.
std::optional<QString> Router::globalRedirect(const QString& location, bool loggedIn) {
    const QUrl url(location);
    const QString path = url.path();
    if (std::optional<QString> legacy = resolveLegacyRedirect(path, QUrlQuery(url)))
        return legacy;
    if (path == QLatin1String("/telasSplashLogoPage") || path == QLatin1String("/"))
        return std::nullopt;
    if (!loggedIn && !publicRoutes().contains(path))
        return routes::login;
    if (loggedIn && path == routes::login)
        return routes::dashboard;
    return std::nullopt;
}

std::optional<QString> Router::redirect(const QString& location, bool loggedIn) const {
    if (std::optional<QString> global = globalRedirect(location, loggedIn))
        return global;
    const QString path = QUrl(location).path();
    for (const RouteEntry& entry : m_routes) {
        if (entry.path == path && entry.requiresLogin && !loggedIn)
            return routes::login;
    }
    return std::nullopt;
}

// An empty location starts from the root. Example, signed out: "/dashboard" → login; login is
// public, so the next redirect is none and login is returned. After kMaxRedirects hops the last
// location reached is shown.
QString Router::resolve(const QString& location, bool loggedIn) const {
    QString current = location.isEmpty() ? routes::root : location;
    for (int hop = 0; hop < kMaxRedirects; ++hop) {
        const std::optional<QString> next = redirect(current, loggedIn);
        if (!next || *next == current)
            return current;
        current = *next;
    }
    qCWarning(lcRouter).noquote() << "redirect loop from" << location;
    return current;
}

// Matching is on the exact path string, query excluded; the first equal row wins. The dashboard
// row must be in the table, since it is the fallback.
const RouteEntry& Router::match(const QString& path) const {
    const RouteEntry* dashboard = nullptr;
    for (const RouteEntry& entry : m_routes) {
        if (entry.path == path)
            return entry;
        if (entry.path == routes::dashboard)
            dashboard = &entry;
    }
    Q_ASSERT(dashboard);
    return *dashboard;
}

Page* Router::currentPage() const {
    return m_page.data();
}

bool Router::loggedIn() const {
    return m_services.isLoggedIn();
}

// Only one request is kept: a second go() during a build replaces the first, so the latest wins.
void Router::go(const QString& location, QVariantMap extra) {
    Q_ASSERT(m_context);
    // A navigation asked for while a screen is being built runs right after it.
    if (m_navigating) {
        m_pending.emplace(location, std::move(extra));
        return;
    }
    m_navigating = true;
    const QString target = resolve(location, loggedIn());
    const RouteEntry& entry = match(QUrl(target).path());
    const RouteParams params(target, std::move(extra));

    // The page's constructor may call go() itself; m_navigating routes that into m_pending.
    Page* page = entry.build(*m_context, params);
    page->setProperty("routeName", entry.name);
    Page* old = m_page;
    m_page = page;
    m_location = target;
    m_routeName = entry.name;
    // The old page is marked before pageChanged, so its coroutines see themselves as gone by the
    // time the new screen is shown.
    if (old)
        old->markRemoved();
    Q_EMIT pageChanged(page);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // Cleared before locationChanged so that its receivers can navigate directly.
    m_navigating = false;
    Q_EMIT locationChanged(m_location);

    if (m_pending) {
        auto [nextLocation, nextExtra] = std::move(*m_pending);
        m_pending.reset();
        go(nextLocation, std::move(nextExtra));
    }
}

// Does nothing before the first page or while one is being built. Otherwise it re-navigates only
// when the location shown would now redirect, for example to login after logout.
void Router::refresh() {
    if (!m_page || m_navigating)
        return;
    if (redirect(m_location, loggedIn()))
        go(m_location);
}

} // namespace korva
