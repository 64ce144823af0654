#pragma once

#include "platform/output_level.h"

#include <QTimer>

#include <memory>

namespace korva {

namespace win32 {
class EndpointVolume;
}

// The default endpoint's mute and volume on Windows, read on the GUI thread (COM is set up there
// by main) every half second: cheap, and the default device may change at any time.
class WindowsOutputLevel : public OutputLevel {
    Q_OBJECT
public:
    WindowsOutputLevel();
    ~WindowsOutputLevel() override;

    State state() const override { return m_state; }

private:
    void poll();

    std::unique_ptr<win32::EndpointVolume> m_endpoint;
    QTimer m_poll;
    State m_state;
};

} // namespace korva
