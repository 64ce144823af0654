/*
 * Reads the mute state and master volume of the current default render device through Core Audio.
 * The enumerator is made once, in the constructor, and released in the destructor. Each read()
 * asks for the default device again and releases the device and its volume interface before
 * returning. Any failed step gives nullopt.
 */
#ifdef _WIN32
#include "endpoint_volume.h"

#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>

namespace korva::win32 {

namespace {
// The pointer is set to null after release, so a second call does nothing.
template <typename T> void release(T*& pointer) {
    if (pointer)
        pointer->Release();
    pointer = nullptr;
}
} // namespace

EndpointVolume::EndpointVolume() {
    void* devices = nullptr;
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                   __uuidof(IMMDeviceEnumerator), &devices)))
        m_devices = static_cast<IMMDeviceEnumerator*>(devices);
}

EndpointVolume::~EndpointVolume() {
    release(m_devices);
}

std::optional<EndpointVolume::Level> EndpointVolume::read() {
    if (!m_devices)
        return std::nullopt;
    // Asked again every time: the default device changes when a headset is plugged in.
    IMMDevice* device = nullptr;
    // eRender with eConsole is the default playback device for ordinary sounds.
    if (FAILED(m_devices->GetDefaultAudioEndpoint(eRender, eConsole, &device)))
        return std::nullopt;
    void* activated = nullptr;
    const HRESULT made = device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr, &activated);
    release(device);
    if (FAILED(made))
        return std::nullopt;
    auto* endpoint = static_cast<IAudioEndpointVolume*>(activated);
    BOOL muted = FALSE;
    float volume = 1.0f;
    // Both values must be read: if either call fails, the result is nullopt rather than a
    // half-filled Level.
    const bool ok =
        SUCCEEDED(endpoint->GetMute(&muted)) && SUCCEEDED(endpoint->GetMasterVolumeLevelScalar(&volume));
    release(endpoint);
    if (!ok)
        return std::nullopt;
    return Level{muted != FALSE, volume};
}

} // namespace korva::win32
#endif
