#pragma once

#include "config/route_paths.h"

#include "shell/route_params.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace korva {

class AppServices;
class Page;
struct UiContext;

// One row of the route table.
struct RouteEntry {
    QString name; // "DashboardPage"
    QString path; // "/dashboard"
    std::function<Page*(UiContext&, const RouteParams&)> build;
    bool requiresLogin = false;
};

// The console's navigation: *go* by location (path + query) replaces the screen shown. The global
// and per-route redirects run on every navigation and again whenever AppServices notifies, so the
// end of a session leads to the login screen by itself. An unknown path shows the dashboard.
class Router : public QObject {
    Q_OBJECT
public:
    Router(AppServices& services, QList<RouteEntry> routes, QObject* parent = nullptr);
    ~Router() override;

    // The context handed to every screen; set once before the first navigation.
    void setContext(UiContext* context) { m_context = context; }

    // Shows the location's screen (after redirects), replacing the current one. The old screen is
    // marked as no longer shown at once and deleted on the next event-loop turn.
    void go(const QString& location, QVariantMap extra = {});
    // The platform's default location "/".
    void start() { go(routes::root); }

    // The location shown (path + query) and its route's name.
    const QString& location() const { return m_location; }
    const QString& routeName() const { return m_routeName; }
    Page* currentPage() const;

    // Paths shown without a session.
    static const QStringList& publicRoutes();
    // The global redirect for a location: the new location, or none to stay.
    static std::optional<QString> globalRedirect(const QString& location, bool loggedIn);
    // Global, then per-route redirect.
    std::optional<QString> redirect(const QString& location, bool loggedIn) const;
    // The location a navigation ends on, following redirects.
    QString resolve(const QString& location, bool loggedIn) const;
    // The route for a path; the dashboard's for an unknown path.
    const RouteEntry& match(const QString& path) const;

Q_SIGNALS:
    // A new screen is to be shown in place of the old one.
    void pageChanged(Page* page);
    void locationChanged(const QString& location);

private:
    void refresh();
    bool loggedIn() const;

    AppServices& m_services;
    QList<RouteEntry> m_routes;
    UiContext* m_context = nullptr;
    QPointer<Page> m_page;
    QString m_location;
    QString m_routeName;
    bool m_navigating = false;
    std::optional<std::pair<QString, QVariantMap>> m_pending;
};

} // namespace korva
