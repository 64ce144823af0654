/*
 * Makes the anonymous pipe used as the console's heartbeat line on Windows. It also converts the
 * write end's handle to and from the number carried in the environment, sends single beat bytes
 * without blocking, and drains the read end. createHeartbeatPipe runs in the supervisor before the
 * console starts. The console checks the number it received with heartbeatHandleFromValue, stops
 * its copy from being inherited and then calls sendHeartbeat. The supervisor calls drainHeartbeat
 * on each poll.
 */
#ifdef _WIN32
#include "heartbeat_pipe.h"

#include <windows.h>

namespace korva::win32 {

HeartbeatPipe createHeartbeatPipe() {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(inheritable);
    inheritable.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    // The security attributes make both ends inheritable; 4096 is the pipe's buffer size hint.
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 4096))
        return {};
    // Only the write end goes to the console; the supervisor keeps the read end to itself.
    DWORD noWait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    // Only the read end loses inheritance. PIPE_NOWAIT on the write end makes WriteFile return at
    // once when the pipe is full.
    if (!SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0) ||
        !SetNamedPipeHandleState(writeEnd, &noWait, nullptr, nullptr)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return {};
    }
    return {readEnd, writeEnd};
}

void closeHeartbeatHandle(void* handle) {
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
}

std::uintptr_t heartbeatHandleValue(void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

void* heartbeatHandleFromValue(std::uintptr_t value) {
    HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    // Rejects 0, a value that is not an open handle in this process, and a handle that is not a
    // pipe.
    if (value == 0 || !GetHandleInformation(handle, &flags) || GetFileType(handle) != FILE_TYPE_PIPE)
        return nullptr;
    return handle;
}

void keepHeartbeatToThisProcess(void* writeEnd) {
    if (writeEnd)
        SetHandleInformation(static_cast<HANDLE>(writeEnd), HANDLE_FLAG_INHERIT, 0);
}

void sendHeartbeat(void* writeEnd) {
    if (!writeEnd)
        return;
    const char byte = 'b';
    DWORD written = 0;
    // PIPE_NOWAIT: returns at once, writing nothing when the pipe is full.
    WriteFile(static_cast<HANDLE>(writeEnd), &byte, 1, &written, nullptr);
}

HeartbeatRead drainHeartbeat(void* readEnd) {
    if (!readEnd)
        return HeartbeatRead::Nothing;
    HeartbeatRead result = HeartbeatRead::Nothing;
    // Each pass reads at most 64 bytes until PeekNamedPipe reports none left. For example, 130
    // available bytes are read as 64, 64 and 2, then 0 is seen and Beat is returned.
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(static_cast<HANDLE>(readEnd), nullptr, 0, nullptr, &available, nullptr))
            return HeartbeatRead::Closed; // ERROR_BROKEN_PIPE: every write end is closed
        if (available == 0)
            return result;
        char bytes[64];
        DWORD got = 0;
        const DWORD wanted = available < sizeof(bytes) ? available : DWORD(sizeof(bytes));
        if (!ReadFile(static_cast<HANDLE>(readEnd), bytes, wanted, &got, nullptr))
            return HeartbeatRead::Closed;
        if (got > 0)
            result = HeartbeatRead::Beat;
    }
}

} // namespace korva::win32
#endif
