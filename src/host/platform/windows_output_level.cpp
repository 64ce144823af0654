/*
 * Polls the default Windows endpoint's mute and volume every 500 ms through win32::EndpointVolume
 * and emits changed() only when the State differs from the last one. The constructor polls once at
 * the start, so state() is filled before the first tick.
 */
#include "windows_output_level.h"

#include "win32/endpoint_volume.h"

namespace korva {

WindowsOutputLevel::WindowsOutputLevel()
    : m_endpoint(std::make_unique<win32::EndpointVolume>()) {
    connect(&m_poll, &QTimer::timeout, this, &WindowsOutputLevel::poll);
    m_poll.start(500);
    poll();
}

WindowsOutputLevel::~WindowsOutputLevel() = default;

void WindowsOutputLevel::poll() {
    State now;
    if (const auto level = m_endpoint->read()) {
        now.known = true;
        now.muted = level->muted;
        now.volume = level->volume;
    }
    // A failed read leaves now at its defaults with known unset and is compared like any other
    // reading.
    if (now == m_state)
        return;
    m_state = now;
    Q_EMIT changed();
}

} // namespace korva
