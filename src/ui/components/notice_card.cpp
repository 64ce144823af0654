/*
 * Builds a tinted card with an icon on the left and a title over a subtitle that take the
 * remaining width, plus at most one text button that addButton appends at the right end. The card
 * paints its own background in paintEvent and picks label colours from the background's lightness,
 * so the text stays readable on any tint. setSubtitle and setCompact both check m_compact and the
 * subtitle text, so the subtitle shows only when it has text and the card is not compact,
 * whichever of the two is called last.
 */
#include "components/notice_card.h"

#include "components/ui_helpers.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva {

namespace {
// Readable text on the card's background: dark on light tints, white on strong ones.
QColor inkFor(const QColor& background) {
    // Above 0.6 the ink is dark: a pale tint at lightness 0.9 gets dark text, a strong red at 0.45
    // gets white.
    return background.lightnessF() > 0.6 ? StateColors::inkOnLight : QColor(Qt::white);
}

} // namespace

NoticeCard::NoticeCard(const QString& iconName, const QColor& background, const QColor& accent,
                       QWidget* parent)
    : QFrame(parent)
    , m_background(background)
    , m_accent(accent)
    , m_iconName(iconName)
    , m_icon(plainLabel(this))
    , m_title(plainLabel(this))
    , m_subtitle(plainLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    m_icon->setPixmap(Icons::pixmap(iconName, accent, 28));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setFont(AppTheme::font(TypeStyle::titleMedium));
    m_title->setWordWrap(true);
    m_title->setObjectName(QStringLiteral("noticeTitle"));
    setLabelColor(m_title, inkFor(background));
    texts->addWidget(m_title);
    m_subtitle->setFont(AppTheme::font(TypeStyle::bodyMedium));
    m_subtitle->setWordWrap(true);
    m_subtitle->setObjectName(QStringLiteral("noticeSubtitle"));
    // inkFor gives either dark ink or white; dark ink (lightness under 0.5) pairs with the dark
    // secondary tone, white ink with a slightly translucent white (alpha 220 of 255).
    setLabelColor(m_subtitle, inkFor(background).lightnessF() < 0.5 ? StateColors::inkOnLightSecondary
                                                                    : QColor(255, 255, 255, 220));
    // Hidden until setSubtitle gives it text.
    m_subtitle->hide();
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

void NoticeCard::setTitle(const QString& text) {
    m_title->setText(text);
}

void NoticeCard::setSubtitle(const QString& text) {
    m_subtitle->setText(text);
    m_subtitle->setVisible(!text.isEmpty() && !m_compact);
}

QPushButton* NoticeCard::addButton(const QString& text, const QString& objectName) {
    // Later calls reuse the one button and only change its text and object name, so the row never
    // gains a second button.
    if (!m_button) {
        m_button = new QPushButton(text, this);
        m_button->setProperty("variant", QStringLiteral("text"));
        m_button->setCursor(Qt::PointingHandCursor);
        // The card's accent, not the theme's link colour: the card keeps its colours in both themes.
        m_button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(m_accent.darker(130))));
        // The cast relies on the layout being the QHBoxLayout row made in the constructor; the
        // button lands after the stretching text column, at the right edge.
        static_cast<QHBoxLayout*>(layout())->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    m_button->setText(text);
    m_button->setObjectName(objectName);
    return m_button;
}

void NoticeCard::setCompact(bool compact) {
    m_compact = compact;
    // Compact: 8 px top and bottom, 12 px right; normal: 12 and 16. The left margin stays 16 in
    // both.
    layout()->setContentsMargins(16, compact ? 8 : 12, compact ? 12 : 16, compact ? 8 : 12);
    m_icon->setPixmap(Icons::pixmap(m_iconName, m_accent, compact ? 22 : 28));
    m_title->setFont(
        AppTheme::font(compact ? TypeStyle::bodyMedium : TypeStyle::titleMedium, compact ? 500 : 600));
    m_subtitle->setVisible(!compact && !m_subtitle->text().isEmpty());
    update();
}

void NoticeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    // A compact strip is filled with square corners, the full card with 12 px rounded ones; the
    // whole widget rect is painted either way.
    const qreal radius = m_compact ? 0 : 12;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace korva
