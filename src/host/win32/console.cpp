/*
 * Attaches the process to the console of the program that started it and points stdout and stderr
 * there. When there is none but a debugger is present, it opens a new console instead. Otherwise
 * the streams are left as they are.
 */
#ifdef _WIN32
#include "console.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace korva::win32 {

namespace {
void reopenStandardStreams() {
    FILE* stream = nullptr;
    freopen_s(&stream, "CONOUT$", "w", stdout);
    freopen_s(&stream, "CONOUT$", "w", stderr);
    // The C++ streams follow the reopened C streams.
    std::ios::sync_with_stdio();
}
} // namespace

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        reopenStandardStreams();
        return;
    }
    if (IsDebuggerPresent() && AllocConsole())
        reopenStandardStreams();
}

} // namespace korva::win32
#endif
