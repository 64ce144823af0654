/*
 * Page lays out a zero-margin vertical column whose only child at first is the body, stretched to
 * take all height. setupFrame later puts the top bar above it at index 0. Floating widgets sit
 * over the body's lower right corner, 24 px in, and are moved again through an event filter
 * whenever the body resizes or re-lays out. isShown walks up the parent chain to the nearest Page
 * and asks its removed flag, which is what ShownGuard reads after each co_await. The default
 * themeChanged asks the router to build the screen again at its current location.
 */
#include "shell/page.h"

#include "components/app_drawer.h"
#include "components/channel_status_indicator.h"
#include "components/sound_status_indicator.h"
#include "components/top_bar.h"
#include "shell/icons.h"
#include "shell/router.h"
#include "shell/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

// The body gets stretch factor 1, so it fills whatever height the top bar leaves. setupFrame casts
// layout() back to this QVBoxLayout, so the page's own layout must stay this one.
Page::Page(UiContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_body(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_body->setObjectName(QStringLiteral("pageBody"));
    layout->addWidget(m_body, 1);
}

Page::~Page() = default;

// Once this is set, isShownPage() is false and every ShownGuard under this page turns false, even
// though the widget lives until deleteLater runs.
void Page::markRemoved() {
    m_removed = true;
}

// Uses m_topBar, so setupFrame must have run first; before it the pointer is null.
QToolButton* Page::addRefreshAction(const QString& objectName) {
    QToolButton* button = m_topBar->addAction(QStringLiteral("refresh"), tr("Atualizar"), objectName);
    connect(button, &QToolButton::clicked, this, &Page::refresh);
    return button;
}

// The body receives this horizontal layout, and Qt keeps one layout per widget, so this is for a
// single call per screen. For example, the default 960 column with 16 px side margins leaves 928
// px for content.
QVBoxLayout* Page::centredColumn(int maxWidth) {
    auto* outer = new QHBoxLayout(m_body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(m_body);
    column->setMaximumWidth(maxWidth);
    outer->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(8);
    return layout;
}

// The icon is tinted once here, in the theme's onPrimary colour; after a theme change the default
// themeChanged builds a new page and with it a new button.
QPushButton* Page::addFloatingButton(const QString& iconName, const QString& toolTip,
                                     const QString& objectName) {
    auto* fab = new QPushButton(m_body);
    fab->setObjectName(objectName);
    fab->setProperty("variant", QStringLiteral("filled"));
    fab->setIcon(Icons::icon(iconName, AppTheme::current().onPrimary));
    fab->setIconSize(QSize(24, 24));
    fab->setFixedSize(56, 56);
    fab->setStyleSheet(QStringLiteral("QPushButton { border-radius: 16px; padding: 0; }"));
    fab->setToolTip(toolTip);
    fab->setAccessibleName(toolTip);
    keepFloating(fab);
    return fab;
}

// The filter is installed with the first floating widget only, so the body is never filtered
// twice.
void Page::keepFloating(QWidget* button) {
    if (m_floating.isEmpty())
        m_body->installEventFilter(this);
    m_floating.append(button);
    button->adjustSize();
    // Example: body 800×600, button 56×56 → top-left at (744−24, 544−24) = (720, 520). raise()
    // keeps it above body children created before it.
    button->move(m_body->width() - 24 - button->width(), m_body->height() - 24 - button->height());
    button->raise();
}

// Resize and LayoutRequest both move the widgets, since a layout change can alter the body's size.
// Deleted widgets read as null through QPointer and are skipped. The event is never consumed.
bool Page::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_body && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        for (const QPointer<QWidget>& button : std::as_const(m_floating)) {
            if (!button)
                continue;
            button->move(m_body->width() - 24 - button->width(), m_body->height() - 24 - button->height());
            button->raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only the location is passed again: navigation extras of the first visit do not reach the rebuilt
// screen.
void Page::themeChanged() {
    router().go(router().location());
}

// The nearest Page ancestor decides. An object with no Page above it, such as one parented to the
// main window, counts as shown.
bool Page::isShown(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent()) {
        if (const auto* page = qobject_cast<const Page*>(o))
            return page->isShownPage();
    }
    return true;
}

// TopBar has its own Leading enum, so the page's value is mapped one to one.
TopBar* Page::setupFrame(const QString& title, Leading leading) {
    const TopBar::Leading barLeading = leading == Leading::Menu   ? TopBar::Leading::Menu
                                       : leading == Leading::Back ? TopBar::Leading::Back
                                                                  : TopBar::Leading::None;
    m_topBar = new TopBar(title, barLeading, this);
    // The sound's and the channel's states are seen on every screen, not only on the dashboard.
    auto* status = new QWidget(m_topBar);
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SoundStatusIndicator(services(), status));
    row->addWidget(new ChannelStatusIndicator(services(), m_context.clock, status));
    m_topBar->setStatusWidget(status);
    // The bar goes before the body in the constructor's column.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_topBar);
    if (leading == Leading::Menu) {
        m_drawer = new AppDrawer(m_context, this);
        connect(m_topBar, &TopBar::menuClicked, m_drawer, &AppDrawer::open);
    }
    return m_topBar;
}

// The whole rect is filled in the current theme's background on every paint, so a repaint alone
// picks up a new colour.
void Page::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().primaryBackground);
}

} // namespace korva
