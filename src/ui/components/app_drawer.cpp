/*
 * The side menu: a widget that covers its parent page, paints a scrim and slides a fixed-width
 * panel in from the left. The constructor builds one DrawerItem per entries() row, then "Sair",
 * keeping the entry items in m_buttons in the same order so that refresh() can pair button i with
 * entry i. refresh() runs at construction, on every AppServices::changed and on each open(); it
 * fills the header, hides entries the operator may not see and marks at most one entry as active
 * from the router's path. Clicks go through choose() or _sair(). The drawer filters its page's
 * resizes and its items' arrow keys.
 */
#include "components/app_drawer.h"

#include "components/activatable_button.h"
#include "components/ui_helpers.h"
#include "config/route_paths.h"

#include "app_state/app_services.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell/sign_out.h"
#include "shell/theme.h"
#include "shell/ui_context.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace korva {

namespace {
// Width of the sliding panel. The slide starts at x = -kPanelWidth so the panel begins fully off
// the left edge, and DrawerItem's size hint is derived from it.
constexpr int kPanelWidth = 304;

// One menu row: icon and label, a pill behind the entry of the screen shown.
class DrawerItem : public ActivatableButton {
public:
    // An empty `iconColor` lets the icon follow the item's state; a set colour is used in every
    // state.
    DrawerItem(QString icon, std::optional<QColor> iconColor, const QString& label, QWidget* parent)
        : ActivatableButton(parent)
        , m_icon(std::move(icon))
        , m_iconColor(iconColor) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        // A height of 48 with the pill radius of 24 gives the pill fully round ends.
        setFixedHeight(48);
        setFocusPolicy(Qt::StrongFocus);
        // WA_Hover makes the item repaint when the mouse enters or leaves, so the hover tint in
        // paintEvent follows the pointer.
        setAttribute(Qt::WA_Hover);
    }
    void setActive(bool active) {
        m_active = active;
        update();
    }
    // 304 - 24 = 280, the panel width less the list's 12-pixel margins on both sides.
    QSize sizeHint() const override { return {kPanelWidth - 24, 48}; }

protected:
    // The active item gets a filled pill. Otherwise, when hovered or focused, it gets a tint of
    // the text colour. The icon sits at x = 16, vertically centred, and the label runs from x = 56
    // to 12 pixels short of the right edge.
    void paintEvent(QPaintEvent*) override {
        const AppColors& colors = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(rect()), 24, 24);
        if (m_active)
            painter.fillPath(pill, colors.primaryContainer);
        else if (underMouse() || hasFocus()) {
            QColor hover = colors.primaryText;
            // The tint is 6% opaque, and 12% while the button is held down, so a press reads
            // darker than a hover.
            hover.setAlphaF(isDown() ? 0.12f : 0.06f);
            painter.fillPath(pill, hover);
        }
        // A fixed colour (the amber warning icon) wins over the active and inactive colours.
        const QColor iconColor =
            m_iconColor.value_or(m_active ? colors.onPrimaryContainer : colors.secondaryText);
        painter.drawPixmap(QPoint(16, (height() - 24) / 2),
                           Icons::pixmap(m_icon, iconColor, 24, devicePixelRatioF()));
        QFont font = AppTheme::font(TypeStyle::labelMedium, m_active ? 600 : 500);
        painter.setFont(font);
        painter.setPen(m_active ? colors.onPrimaryContainer : colors.primaryText);
        painter.drawText(QRect(56, 0, width() - 68, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_icon;
    std::optional<QColor> m_iconColor;
    bool m_active = false;
};

// Starts from the bodyMedium font at `weight`, then forces the pixel size. The colour goes in
// through the palette's WindowText role.
QLabel* headerLabel(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    QFont font = AppTheme::font(TypeStyle::bodyMedium, weight);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// For example, white(0.70) is white at 70% opacity, used for the operator's name on the
// brand-coloured header.
QColor white(double alpha) {
    QColor color(Qt::white);
    color.setAlphaF(float(alpha));
    return color;
}
} // namespace

// Built once, on the first call. Because tr() runs only then, the labels keep the translation
// installed at that moment. "fila" and "ocorrencias" share routes::liveFila, which refresh()
// resolves by lighting only the first of them.
const QList<AppDrawer::Entry>& AppDrawer::entries() {
    using C = Condition;
    static const QList<Entry> list = {
        {QStringLiteral("empresas"), QStringLiteral("business"), tr("Empresas (entrar como…)"),
         routes::empresas, C::SuperAdmin},
        {QStringLiteral("dashboard"), QStringLiteral("dashboard"), tr("Dashboard"), routes::dashboard,
         C::Permission},
        {QStringLiteral("fila"), QStringLiteral("warning"), tr("Fila Ocorrências"), routes::liveFila,
         C::Permission},
        {QStringLiteral("espera"), QStringLiteral("pause"), tr("Em Espera"), routes::liveEspera,
         C::Permission},
        {QStringLiteral("ocorrencias"), QStringLiteral("list"), tr("Ocorrências"), routes::liveFila,
         C::Permission},
        {QStringLiteral("eventos"), QStringLiteral("event"), tr("Eventos"), routes::liveEventos,
         C::Permission},
        {QStringLiteral("conexoes"), QStringLiteral("lan"), tr("Conexões"), routes::liveConexoesPath,
         C::Permission},
        {QStringLiteral("clientes"), QStringLiteral("people"), tr("Clientes"), routes::liveClientes,
         C::Permission},
        {QStringLiteral("mapa"), QStringLiteral("map"), tr("Mapa"), routes::liveMapa, C::Permission},
        {QStringLiteral("centrais_armadas"), QStringLiteral("lock"), tr("Centrais Armadas"),
         routes::centraisArmadas, C::Permission},
        {QStringLiteral("cameras"), QStringLiteral("videocam"), tr("Câmeras"), routes::liveCameras,
         C::Permission},
        {QStringLiteral("ordens"), QStringLiteral("assignment"), tr("Ordens de Serviço"), routes::liveOrdens,
         C::Permission},
        {QStringLiteral("relatorios"), QStringLiteral("bar_chart"), tr("Relatórios"), routes::relatorios,
         C::Permission},
        {QStringLiteral("estatisticas"), QStringLiteral("insights"), tr("Estatísticas"),
         routes::liveEstatisticas, C::Permission},
        {QStringLiteral("operadores"), QStringLiteral("admin_panel_settings"), tr("Operadores"),
         routes::operadores, C::Admin},
        {QStringLiteral("notificacoes"), QStringLiteral("notifications_active"), tr("Alertas e Notificações"),
         routes::liveNotificacoes, C::Always},
        {QStringLiteral("logs"), QStringLiteral("history"), tr("Logs"), routes::liveLogs, C::Permission},
        {QStringLiteral("configuracoes"), QStringLiteral("settings"), tr("Configurações"), routes::liveConfig,
         C::Permission},
    };
    return list;
}

// m_nome, m_empresa and m_sair start null and are set further down. refresh() at the end of the
// constructor is the first to read them.
AppDrawer::AppDrawer(UiContext& context, QWidget* page)
    : QWidget(page)
    , m_context(context)
    , m_panel(new QWidget(this))
    , m_nome(nullptr)
    , m_empresa(nullptr)
    , m_sair(nullptr)
    , m_slide(new QPropertyAnimation(m_panel, "pos", this)) {
    setObjectName(QStringLiteral("appDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    // The colours come from the theme current at construction and are written into palettes once.
    const AppColors& colors = AppTheme::current();

    m_panel->setObjectName(QStringLiteral("drawerPanel"));
    m_panel->setAutoFillBackground(true);
    QPalette panelPalette = m_panel->palette();
    panelPalette.setColor(QPalette::Window, colors.secondaryBackground);
    m_panel->setPalette(panelPalette);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    // Header on the brand colour.
    auto* header = new QWidget(m_panel);
    header->setObjectName(QStringLiteral("drawerHeader"));
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, colors.primary);
    header->setPalette(headerPalette);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(24, 28, 24, 20);
    headerLayout->setSpacing(4);
    QLabel* title = headerLabel(QStringLiteral("KORVA"), 22, 700, Qt::white, header);
    title->setObjectName(QStringLiteral("drawerTitle"));
    headerLayout->addWidget(title);
    m_nome = headerLabel(QString(), 14, 500, white(0.70), header);
    m_nome->setObjectName(QStringLiteral("drawerNome"));
    headerLayout->addWidget(m_nome);
    m_empresa = headerLabel(QString(), 13, 500, white(0.60), header);
    m_empresa->setObjectName(QStringLiteral("drawerEmpresa"));
    headerLayout->addWidget(m_empresa);
    panelLayout->addWidget(header);

    // The entries scroll when the window is short.
    auto* scroll = new QScrollArea(m_panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setProperty("transparent", true);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(12, 12, 12, 12);
    listLayout->setSpacing(0);
    // Items are created and appended in entries() order. refresh() and walk() rely on m_buttons
    // matching that order index for index.
    for (const Entry& entry : entries()) {
        // Only the entry with the "warning" icon gets the fixed amber colour. Every other icon
        // follows its item's state.
        const std::optional<QColor> iconColor = entry.icon == QLatin1String("warning")
                                                    ? std::optional<QColor>(QColor(0xFF, 0xB3, 0x00))
                                                    : std::nullopt;
        auto* item = new DrawerItem(entry.icon, iconColor, entry.label, list);
        item->setObjectName(QStringLiteral("drawer_") + entry.key);
        // The route is captured by value, so each click handler keeps its own copy.
        const QString route = entry.route;
        connect(item, &QAbstractButton::clicked, this, [this, route] { choose(route); });
        listLayout->addWidget(item);
        // The drawer filters each item's keys so that Up and Down reach walk() before the scroll
        // area uses them to scroll.
        item->installEventFilter(this);
        m_buttons.append(item);
    }
    listLayout->addSpacing(8);
    listLayout->addWidget(makeDivider(list));
    listLayout->addSpacing(8);
    auto* sair = new DrawerItem(QStringLiteral("logout"), std::nullopt, tr("Sair"), list);
    sair->setObjectName(QStringLiteral("drawerSair"));
    // Signing out is a coroutine. It is detached so the click handler returns at once.
    connect(sair, &QAbstractButton::clicked, this, [this] { detach(_sair(), "logout from the side menu"); });
    listLayout->addWidget(sair);
    sair->installEventFilter(this);
    m_sair = sair;
    // The stretch keeps the items packed at the top when the list is taller than they need.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    panelLayout->addWidget(scroll, 1);

    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);

    // The drawer starts closed. The filter on `page` lets it follow the page's resizes.
    hide();
    page->installEventFilter(this);
    connect(&m_context.services, &AppServices::changed, this, &AppDrawer::refresh);
    refresh();
}

AppDrawer::~AppDrawer() = default;

// With no signed-in operator (me() empty), SuperAdmin and Admin entries are not listed. The return
// after the switch covers a value outside the enum.
bool AppDrawer::listed(const Entry& entry) const {
    const AppServices& services = m_context.services;
    switch (entry.condition) {
    case Condition::SuperAdmin:
        return services.me() && services.me()->super_admin;
    case Condition::Permission:
        return services.canAccess(entry.key);
    case Condition::Admin:
        return services.me() && services.me()->admin;
    case Condition::Always:
        return true;
    }
    return false;
}

// Rebuilds the header and the entries' visibility and highlight from AppServices and the router's
// current location.
void AppDrawer::refresh() {
    const AppServices& services = m_context.services;
    const std::optional<OperadorModel>& me = services.me();
    m_nome->setText(me ? me->nome : QString());
    const QString slug = me && me->empresa_slug ? *me->empresa_slug : QString();
    // The company line is hidden when there is no operator or no slug.
    m_empresa->setVisible(!slug.isEmpty());
    // A super administrator working inside another company sees it in amber.
    const bool elsewhere = me && me->emOutraEmpresa();
    // In another company the line reads "Como: <slug>" in amber; otherwise it shows the plain slug
    // in 60% white.
    m_empresa->setText(elsewhere ? tr("Como: ") + slug : slug);
    QPalette palette = m_empresa->palette();
    palette.setColor(QPalette::WindowText, elsewhere ? QColor(0xFF, 0xE0, 0x82) : white(0.60));
    m_empresa->setPalette(palette);

    // Only the path is compared, so a location carrying a query string still matches its entry's
    // route.
    const QString shownPath = QUrl(m_context.router.location()).path();
    bool activeTaken = false;
    for (int i = 0; i < entries().size(); ++i) {
        const Entry& entry = entries().at(i);
        auto* item = static_cast<DrawerItem*>(m_buttons.at(i));
        const bool show = listed(entry);
        item->setVisible(show);
        // Hidden entries are never active, and only the first match wins. With both listed and the
        // path at routes::liveFila, "fila" gets the pill and "ocorrencias" does not.
        const bool active = show && !activeTaken && entry.route == shownPath;
        activeTaken = activeTaken || active;
        item->setActive(active);
    }
}

// Uses isHidden() rather than isVisible(), so the answer reflects refresh()'s choices even while
// the drawer itself is closed and every child reads as not visible.
QStringList AppDrawer::visibleLabels() const {
    QStringList labels;
    for (QAbstractButton* button : m_buttons) {
        if (!button->isHidden())
            labels.append(button->text());
    }
    // "Sair" is appended unconditionally, since it is never hidden.
    labels.append(m_sair->text());
    return labels;
}

// refresh() runs first so a reopened menu shows current permissions. stop() before restarting
// makes a second open() replay the slide from the left edge instead of fighting a running
// animation.
void AppDrawer::open() {
    refresh();
    setGeometry(parentWidget()->rect());
    m_panel->setGeometry(0, 0, kPanelWidth, height());
    show();
    raise();
    // Taking the focus lets Escape and the arrow keys reach keyPressEvent straight after opening.
    setFocus();
    m_slide->stop();
    m_slide->setStartValue(QPoint(-kPanelWidth, 0));
    m_slide->setEndValue(QPoint(0, 0));
    m_slide->start();
}

// Closes at once, with no slide-out. Stopping the animation keeps it from moving the hidden panel.
void AppDrawer::close() {
    m_slide->stop();
    hide();
}

// The menu is closed before navigating, so the new screen is not covered by it.
void AppDrawer::choose(const QString& route) {
    close();
    m_context.router.go(route);
}

// m_context is copied into a local reference before the await, so the lines after it read the
// context through that local rather than through `this`. When `shown` tests false after signing
// out, the method returns without touching the drawer.
QCoro::Task<> AppDrawer::_sair() {
    const ShownGuard shown(this);
    UiContext& context = m_context;
    co_await signOut(context);
    // The router has usually moved to the login screen by itself already.
    if (!shown)
        co_return;
    close();
    context.router.go(routes::login);
}

// The list walked is the shown entries plus "Sair". Moves clamp at both ends instead of wrapping.
// Example: with five shown and the focus on the last, Down computes min(5, 4) = 4 and stays put.
// With no item focused, Down goes to index 0 and Up to the last.
void AppDrawer::walk(bool down) {
    QList<QAbstractButton*> shown;
    for (QAbstractButton* button : m_buttons) {
        if (!button->isHidden())
            shown.append(button);
    }
    shown.append(m_sair);
    const qsizetype at = shown.indexOf(qobject_cast<QAbstractButton*>(focusWidget()));
    const qsizetype next = at < 0 ? (down ? 0 : shown.size() - 1)
                           : down ? std::min(at + 1, shown.size() - 1)
                                  : std::max<qsizetype>(at - 1, 0);
    shown.at(next)->setFocus(Qt::TabFocusReason);
}

// Key presses are intercepted only on the drawer's own items. Resizes are taken only from the
// parent page and only while the drawer is open.
bool AppDrawer::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down walk the entries, as in any menu, and stay inside it (before the list's scroll
    // area takes them for scrolling).
    if (event->type() == QEvent::KeyPress && (watched == m_sair || m_buttons.contains(watched))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            walk(key == Qt::Key_Down);
            return true;
        }
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        // The panel keeps its current x, so a resize during the slide does not make it jump. It
        // only takes the new height.
        m_panel->setGeometry(m_panel->x(), 0, kPanelWidth, height());
    }
    return QWidget::eventFilter(watched, event);
}

// The scrim covers the whole overlay. The panel, a child widget, paints over its left part.
void AppDrawer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().scrim);
}

// Presses inside the panel's rectangle are left alone. Only the scrim area closes the menu.
void AppDrawer::mousePressEvent(QMouseEvent* event) {
    // A click on the scrim closes the menu.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

// These keys reach the drawer when it holds the focus itself, as right after open(). Then Down
// focuses the first shown entry and Up focuses "Sair".
void AppDrawer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        walk(event->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korva
