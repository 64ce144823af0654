#pragma once

#include "components/status_pill.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace korva {

class AppServices;
class Clock;
class ClockTimer;

// The real-time channel as the top bar of every screen shows it: connected, (re)connecting in N s,
// or lost since hh:mm. Hidden while nobody is logged in.
class ChannelStatusIndicator : public StatusPill {
    Q_OBJECT
public:
    struct Channel {
        bool loggedIn = false;
        bool connected = false;
        std::optional<QDateTime> lostSince;
        std::optional<QDateTime> nextAttemptAt;
    };
    // What the indicator says for a channel state at `now` (a pure rule, tested with a table).
    static View describe(const Channel& channel, const QDateTime& now);

    ChannelStatusIndicator(AppServices& services, Clock& clock, QWidget* parent = nullptr);
    ~ChannelStatusIndicator() override;

private:
    void refresh();

    AppServices& m_services;
    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_tick;
};

} // namespace korva
