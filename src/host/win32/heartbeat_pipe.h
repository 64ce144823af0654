#pragma once

#include <cstdint>

namespace korva::win32 {

// The console's heartbeat line on Windows: an anonymous pipe the supervisor makes, whose write end
// only the console inherits. The console writes one byte per beat and never waits on it; the
// supervisor reads what arrived without waiting (it polls, anonymous pipes have no readiness signal).
struct HeartbeatPipe {
    void* readEnd = nullptr;  // the supervisor's, not inheritable
    void* writeEnd = nullptr; // inheritable until the console has started
};

// Both ends, or both null when the pipe cannot be made.
HeartbeatPipe createHeartbeatPipe();
void closeHeartbeatHandle(void* handle);

// The write end's value as the console's environment carries it, and back. A value that does not
// name a pipe this process holds gives null (a stale number could name any handle).
std::uintptr_t heartbeatHandleValue(void* handle);
void* heartbeatHandleFromValue(std::uintptr_t value);
// The console's copy stops being inherited: programs it starts do not keep the line open.
void keepHeartbeatToThisProcess(void* writeEnd);

// One beat; a full pipe drops it rather than blocking the GUI thread.
void sendHeartbeat(void* writeEnd);

enum class HeartbeatRead { Nothing, Beat, Closed };
// Reads every byte that arrived: a beat, nothing, or the console closed its end (or is gone).
HeartbeatRead drainHeartbeat(void* readEnd);

} // namespace korva::win32
