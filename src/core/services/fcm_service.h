#pragma once

#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>

namespace korva {

class AlertService;
class SettingsStore;

// A push message: its data map and the optional notification part.
struct PushMessage {
    nlohmann::json data = nlohmann::json::object();
    QString title;
    QString body;
};

// Turns a push message into an alarm. The desktop has no push receiver; a platform that has one
// calls showBackgroundMessage for every message that arrives while the console is not in front.
class FcmService {
public:
    FcmService(SettingsStore& settings, AlertService& alerts);

    // Shows the message with sound and haptic on and the built-in siren, whatever the preferences.
    QCoro::Task<> showBackgroundMessage(PushMessage message);
    // With force false the operator's preferences decide.
    QCoro::Task<> showMessage(PushMessage message, bool force);

    // The notification texts of a message.
    static QString titleFor(const PushMessage& message);
    static QString bodyFor(const PushMessage& message);

private:
    SettingsStore& m_settings;
    AlertService& m_alerts;
};

} // namespace korva
