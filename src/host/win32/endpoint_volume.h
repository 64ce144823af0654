#pragma once

#include <optional>

struct IMMDeviceEnumerator;

namespace korva::win32 {

// The default render endpoint's mute and master volume (0..1, the scale of the system's volume
// slider), read through the Core Audio endpoint volume. Needs COM on the calling thread.
class EndpointVolume {
public:
    struct Level {
        bool muted = false;
        float volume = 1.0f;
    };

    EndpointVolume();
    ~EndpointVolume();
    EndpointVolume(const EndpointVolume&) = delete;
    EndpointVolume& operator=(const EndpointVolume&) = delete;

    // Of the device that is the default now; nullopt when there is none or it cannot be asked.
    std::optional<Level> read();

private:
    IMMDeviceEnumerator* m_devices = nullptr;
};

} // namespace korva::win32
