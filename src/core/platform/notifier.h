#pragma once

#include <QString>

namespace korva {

// System notifications addressed by our own ids: showing an id again replaces that notification,
// cancel removes it. Calls return at once; delivery failures are swallowed by the implementation.
class Notifier {
public:
    virtual ~Notifier() = default;
    // Whether notifications can be shown at all (checked once, lazily).
    virtual bool initialize() = 0;
    virtual void show(int id, const QString& title, const QString& body) = 0;
    virtual void cancel(int id) = 0;
    // Draws the operator's eye to the console's window (taskbar flash) when it is not in front.
    virtual void requestAttention() = 0;
};

} // namespace korva
