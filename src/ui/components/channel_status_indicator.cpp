/*
 * Turns the real-time channel's state into a pill with a tone and a text. describe is a pure
 * function of a Channel snapshot and a moment in time. refresh builds that snapshot from
 * AppServices and the injected Clock and displays the result. It runs a one-second tick only while
 * someone is logged in and the channel is down, so the countdown and the switch to "lost" move
 * without any service signal.
 */
#include "components/channel_status_indicator.h"

#include "app_state/app_services.h"
#include "platform/clock.h"

#include <algorithm>

namespace korva {

namespace {
// Down this long, the channel counts as lost (the console also sounds its loss alert then).
constexpr qint64 kLostAfterMs = std::chrono::milliseconds(AppServices::lossAlertDelay).count();

QString inSeconds(const QDateTime& now, const QDateTime& at) {
    // Rounds up to whole seconds, with a minimum of 1: 1500 ms reads "2 s", and an attempt already
    // due reads "1 s".
    const qint64 ms = std::max<qint64>(0, now.msecsTo(at));
    return QString::number(std::max<qint64>(1, (ms + 999) / 1000)) + QStringLiteral(" s");
}
} // namespace

StatusPill::View ChannelStatusIndicator::describe(const Channel& channel, const QDateTime& now) {
    if (!channel.loggedIn)
        return {};
    if (channel.connected)
        return {Tone::Ok, tr("Conectado")};
    const QString retry = channel.nextAttemptAt
                              ? tr("reconectando em ") + inSeconds(now, *channel.nextAttemptAt)
                              : tr("reconectando…");
    // A channel that is down with no loss time reads as connecting, without a countdown.
    if (!channel.lostSince)
        return {Tone::Warning, tr("Conectando…")};
    // Within the loss delay the retry text stands alone, capitalised: "reconectando em 3 s"
    // becomes "Reconectando em 3 s".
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
    : StatusPill(parent)
    , m_services(services)
    , m_clock(clock)
    , m_tick(clock.createTimer()) {
    setObjectName(QStringLiteral("channelStatus"));
    connect(&services, &AppServices::channelChanged, this, &ChannelStatusIndicator::refresh);
    connect(&services, &AppServices::changed, this, &ChannelStatusIndicator::refresh);
    // The countdown and the "lost" threshold move with time alone.
    connect(m_tick.get(), &ClockTimer::timeout, this, &ChannelStatusIndicator::refresh);
    refresh();
}

// Defined here, where ClockTimer is a complete type, as the std::unique_ptr member's deleter
// requires.
ChannelStatusIndicator::~ChannelStatusIndicator() = default;

void ChannelStatusIndicator::refresh() {
    const Channel channel{m_services.isLoggedIn(), m_services.channelUp(), m_services.channelLostSince(),
                          m_services.channelNextAttempt()};
    const View view = describe(channel, m_clock.now());
    const bool ticking = channel.loggedIn && !channel.connected;
    // The tick is started or stopped only on a change, so a refresh never restarts one that is
    // already running.
    if (ticking != m_tick->isActive()) {
        if (ticking)
            m_tick->start(std::chrono::seconds(1), false);
        else
            m_tick->stop();
    }
    display(view, tr("Canal em tempo real: ") + view.text);
}

} // namespace korva
