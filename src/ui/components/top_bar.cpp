/*
 * Builds a 64 px bar laid out as an optional leading button, a stretching title, a status slot and
 * a row of actions, and paints a background with a bottom divider. Every icon button comes from
 * iconButton, which stores its icon name as a property. setColors uses that property to find and
 * re-tint the child tool buttons, and addAction applies m_foreground to buttons added afterwards.
 * The leading button only relays its click as menuClicked or backClicked.
 */
#include "components/top_bar.h"
#include "components/ui_helpers.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace korva {

namespace {
QToolButton* iconButton(const QString& icon, const QString& toolTip, const QString& objectName,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("icon"));
    // This is the starting tint; setColors and addAction replace it when a foreground is set.
    button->setIcon(Icons::icon(icon, AppTheme::current().primaryText));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    // Kept for re-tinting when the bar changes colours.
    button->setProperty("iconName", icon);
    return button;
}
} // namespace

TopBar::TopBar(const QString& title, Leading leading, QWidget* parent)
    : QWidget(parent)
    , m_status(new QHBoxLayout)
    , m_actions(new QHBoxLayout)
    , m_title(plainLabel(title, this)) {
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(64);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 12, 0);
    layout->setSpacing(4);
    if (leading == Leading::Menu) {
        QToolButton* menu =
            iconButton(QStringLiteral("menu"), tr("Menu"), QStringLiteral("topBarMenu"), this);
        connect(menu, &QToolButton::clicked, this, &TopBar::menuClicked);
        layout->addWidget(menu);
    } else if (leading == Leading::Back) {
        QToolButton* back =
            iconButton(QStringLiteral("arrow_back"), tr("Voltar"), QStringLiteral("topBarBack"), this);
        connect(back, &QToolButton::clicked, this, &TopBar::backClicked);
        layout->addWidget(back);
    } else {
        // With no leading button, this 12 px and the 8 px below keep the title off the left edge.
        layout->addSpacing(12);
    }
    layout->addSpacing(8);
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    m_title->setFont(AppTheme::font(TypeStyle::titleLarge));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, AppTheme::current().primaryText);
    m_title->setPalette(palette);
    // Stretch factor 1 gives the title all spare width and pushes the status and action layouts to
    // the right edge.
    layout->addWidget(m_title, 1);
    m_status->setContentsMargins(0, 0, 8, 0);
    layout->addLayout(m_status);
    m_actions->setSpacing(4);
    layout->addLayout(m_actions);
}

void TopBar::setTitle(const QString& title) {
    m_title->setText(title);
}

QString TopBar::title() const {
    return m_title->text();
}

QToolButton* TopBar::addAction(const QString& iconName, const QString& toolTip, const QString& objectName) {
    QToolButton* button = iconButton(iconName, toolTip, objectName, this);
    // Without this, an action added after setColors would keep the theme tint that iconButton gave
    // it.
    if (m_foreground)
        button->setIcon(Icons::icon(iconName, *m_foreground));
    m_actions->addWidget(button);
    return button;
}

void TopBar::addWidget(QWidget* widget) {
    m_actions->addWidget(widget);
}

void TopBar::setStatusWidget(QWidget* widget) {
    // Each earlier status widget and its layout item are deleted here, not just detached, so a
    // caller must not keep using a widget it passed in before.
    while (QLayoutItem* item = m_status->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_status->addWidget(widget, 0, Qt::AlignVCenter);
}

void TopBar::setColors(std::optional<QColor> background, std::optional<QColor> foreground) {
    m_background = background;
    m_foreground = foreground;
    // With no foreground, the theme's primary text colour tints both the title and the icons,
    // which is how passing nullopt restores the theme look.
    const QColor text = foreground.value_or(AppTheme::current().primaryText);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, text);
    m_title->setPalette(palette);
    // The search is recursive, so it also reaches tool buttons passed in through addWidget or
    // setStatusWidget. It re-tints only those that carry an "iconName" property.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const QString icon = button->property("iconName").toString();
        if (!icon.isEmpty())
            button->setIcon(Icons::icon(icon, text));
    }
    update();
}

void TopBar::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppTheme::current();
    QPainter painter(this);
    // The theme background goes first, so a translucent override colour blends over it and not
    // over what lies beneath the bar.
    painter.fillRect(rect(), colors.secondaryBackground);
    if (m_background)
        painter.fillRect(rect(), *m_background);
    // The divider is the bar's bottom pixel row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.outlineVariant);
}

} // namespace korva
