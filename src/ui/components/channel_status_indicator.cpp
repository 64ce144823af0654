#include "components/channel_status_indicator.h"

#include "app_state/app_services.h"
#include "platform/clock.h"
#include "shell/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korva {

namespace {
// Down this long, the channel counts as lost (the console also sounds its loss alert then).
constexpr qint64 kLostAfterMs = std::chrono::milliseconds(AppServices::lossAlertDelay).count();
constexpr int kDot = 8;
constexpr int kPadding = 10;

QString inSeconds(const QDateTime& now, const QDateTime& at) {
    const qint64 ms = std::max<qint64>(0, now.msecsTo(at));
    return QString::number(std::max<qint64>(1, (ms + 999) / 1000)) + QStringLiteral(" s");
}

QColor toneColor(ChannelStatusIndicator::Tone tone) {
    switch (tone) {
    case ChannelStatusIndicator::Tone::Ok:
        return StateColors::green;
    case ChannelStatusIndicator::Tone::Warning:
        return StateColors::orange;
    default:
        return StateColors::red;
    }
}
} // namespace

ChannelStatusIndicator::View ChannelStatusIndicator::describe(const Channel& channel, const QDateTime& now) {
    if (!channel.loggedIn)
        return {};
    if (channel.connected)
        return {Tone::Ok, tr("Conectado")};
    const QString retry = channel.nextAttemptAt
                              ? tr("reconectando em ") + inSeconds(now, *channel.nextAttemptAt)
                              : tr("reconectando…");
    if (!channel.lostSince)
        return {Tone::Warning, tr("Conectando…")};
    if (channel.lostSince->msecsTo(now) < kLostAfterMs) {
        QString text = retry;
        text[0] = text[0].toUpper();
        return {Tone::Warning, text};
    }
    return {Tone::Danger, tr("Sem conexão desde ") +
                              channel.lostSince->toLocalTime().toString(QStringLiteral("HH:mm")) +
                              QStringLiteral(" · ") + retry};
}

ChannelStatusIndicator::ChannelStatusIndicator(AppServices& services, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_clock(clock)
    , m_tick(clock.createTimer()) {
    setObjectName(QStringLiteral("channelStatus"));
    setFont(AppTheme::font(TypeStyle::labelMedium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&services, &AppServices::channelChanged, this, &ChannelStatusIndicator::refresh);
    connect(&services, &AppServices::changed, this, &ChannelStatusIndicator::refresh);
    // The countdown and the "lost" threshold move with time alone.
    connect(m_tick.get(), &ClockTimer::timeout, this, &ChannelStatusIndicator::refresh);
    refresh();
}

ChannelStatusIndicator::~ChannelStatusIndicator() = default;

void ChannelStatusIndicator::refresh() {
    const Channel channel{m_services.isLoggedIn(), m_services.channelUp(), m_services.channelLostSince(),
                          m_services.channelNextAttempt()};
    const View view = describe(channel, m_clock.now());
    const bool ticking = channel.loggedIn && !channel.connected;
    if (ticking != m_tick->isActive()) {
        if (ticking)
            m_tick->start(std::chrono::seconds(1), false);
        else
            m_tick->stop();
    }
    if (view.tone == m_view.tone && view.text == m_view.text)
        return;
    m_view = view;
    setVisible(view.tone != Tone::Hidden);
    setToolTip(tr("Canal em tempo real: ") + view.text);
    setAccessibleName(toolTip());
    updateGeometry();
    update();
}

QSize ChannelStatusIndicator::sizeHint() const {
    const QFontMetrics metrics(font());
    return {kPadding + kDot + 6 + metrics.horizontalAdvance(m_view.text) + kPadding, metrics.height() + 10};
}

void ChannelStatusIndicator::paintEvent(QPaintEvent*) {
    if (m_view.tone == Tone::Hidden)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = toneColor(m_view.tone);
    QColor fill = accent;
    fill.setAlphaF(0.16f);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setBrush(accent);
    painter.drawEllipse(QRectF(kPadding, (height() - kDot) / 2.0, kDot, kDot));
    painter.setPen(AppTheme::current().primaryText);
    painter.drawText(QRect(kPadding + kDot + 6, 0, width() - kPadding * 2 - kDot - 6, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_view.text);
}

} // namespace korva
