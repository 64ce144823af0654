#pragma once

#include <QObject>

namespace korva {

// The default output's mute and volume as the sound server holds them: a muted device, or a
// volume turned down to nothing, takes the siren's samples and nobody hears them. Includes this
// console's own stream, which the server's stream memory may bring back muted or at 0. The host
// reads them from the sound server; tests use a fake.
class OutputLevel : public QObject {
    Q_OBJECT
public:
    struct State {
        bool known = false; // the sound server answered
        bool muted = false; // the device or the console's stream
        // What reaches the device, 1.0 at the device's nominal volume: the device's volume times
        // the console's stream's (on the server's own percent scale).
        double volume = 1.0;

        bool operator==(const State&) const = default;
    };

    using QObject::QObject;

    virtual State state() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace korva
