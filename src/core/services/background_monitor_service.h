#pragma once

#include <QCoroTask>

#include <nlohmann/json.hpp>

namespace korva {

class AlertService;
class SettingsStore;

// The reduced real-time client of platforms that suspend the user interface and offer a
// background service host. The desktop console keeps its own channel and siren running while
// minimised, so init() does nothing here; the message handling is kept for hosts that have one.
class BackgroundMonitorService {
public:
    // Called at start-up. Nothing to start on the desktop.
    static QCoro::Task<> init();

    BackgroundMonitorService(SettingsStore& settings, AlertService& alerts);

    // One decoded socket message {"kind", "payload"}; the preferences are read again each time.
    QCoro::Task<> handleMessage(nlohmann::json message);

private:
    SettingsStore& m_settings;
    AlertService& m_alerts;
};

} // namespace korva
