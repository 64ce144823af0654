#pragma once

#include "platform/output_level.h"

#include <QByteArray>

struct pa_context;
struct pa_threaded_mainloop;

namespace korva {

// The default sink's mute and volume, and those of this console's own streams on it, from the
// PulseAudio server (PipeWire's pulse server too) through libpulse's introspection. Runs its own
// mainloop thread, follows the server's change events, and connects again every 2 s while the
// server cannot be reached (state unknown meanwhile). Never blocks the thread that owns it.
class PulseOutputLevel : public OutputLevel {
    Q_OBJECT
public:
    PulseOutputLevel();
    ~PulseOutputLevel() override;

    State state() const override { return m_state; }
    // Stops the mainloop thread; the state stays as it was. Also done by the destructor.
    void close();

    // What the mainloop thread works with; only touched there, under the mainloop's lock.
    struct Query;

private:
    void publish(State state);

    pa_threaded_mainloop* m_mainloop = nullptr;
    Query* m_query = nullptr;
    State m_state;
};

} // namespace korva
