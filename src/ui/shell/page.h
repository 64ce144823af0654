#pragma once

#include "shell/ui_context.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korva {

class AppDrawer;
class TopBar;

// Base of every screen: the context, the standard frame (top bar, side menu) and the "still shown"
// state that the router ends when it replaces the screen.
//
// Screen coroutines follow one rule: take `const ShownGuard shown(this);` first, and after every
// co_await return at once unless `shown`.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(UiContext& context, QWidget* parent = nullptr);
    ~Page() override;

    // False once the router has replaced this screen (it is deleted soon after).
    bool isShownPage() const { return !m_removed; }
    // The router's call when it replaces the screen.
    void markRemoved();

    UiContext& context() const { return m_context; }
    AppServices& services() const { return m_context.services; }
    Router& router() const { return m_context.router; }
    SnackBar& snackBar() const { return m_context.snackBar; }

    TopBar* topBar() const { return m_topBar; }
    AppDrawer* drawer() const { return m_drawer; }
    // Where the screen puts its content (below the top bar).
    QWidget* body() const { return m_body; }

    // Whether the screen that holds `object` is still shown (true outside any screen).
    static bool isShown(const QObject* object);

    // F5: reloads what the screen shows (screens that load something override it).
    virtual void refresh() {}
    // The application's look changed while the screen is shown. By default the screen is built
    // again at the same location; screens that hold the operator's typing or a lock redraw instead.
    virtual void themeChanged();

protected:
    enum class Leading { Menu, Back, None };
    // The standard frame: a top bar titled `title`; with Leading::Menu also the side menu, which
    // the bar's menu button opens.
    TopBar* setupFrame(const QString& title, Leading leading = Leading::Menu);
    // The top bar's refresh icon, which runs refresh() like F5.
    QToolButton* addRefreshAction(const QString& objectName);
    // A column in the body, at most `maxWidth` wide and centred, with the screens' usual margins.
    QVBoxLayout* centredColumn(int maxWidth = 960);
    // The round floating button (Material FAB) over the body's lower right corner; click it to act.
    QPushButton* addFloatingButton(const QString& iconName, const QString& toolTip,
                                   const QString& objectName);
    // Keeps `button` (any floating widget of the body) at the body's lower right corner.
    void keepFloating(QWidget* button);

    bool eventFilter(QObject* watched, QEvent* event) override;

    void paintEvent(QPaintEvent* event) override;

private:
    UiContext& m_context;
    bool m_removed = false;
    TopBar* m_topBar = nullptr;
    AppDrawer* m_drawer = nullptr;
    QWidget* m_body = nullptr;
    QList<QPointer<QWidget>> m_floating;
};

// The guard of every wait: true while the object still exists and its screen is still shown, so
// the coroutine may touch its members again.
class ShownGuard {
public:
    explicit ShownGuard(const QObject* object)
        : m_object(object) {}
    explicit operator bool() const { return !m_object.isNull() && Page::isShown(m_object.data()); }

private:
    QPointer<const QObject> m_object;
};

} // namespace korva
