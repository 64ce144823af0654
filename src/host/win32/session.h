#pragma once

#include <string>

namespace korva::win32 {

// The desktop session this process runs in (each signed-in user's desktop, also over Remote
// Desktop, has its own).
unsigned long currentSessionId();

// This process's user as a string SID ("S-1-5-21-..."); empty when it cannot be read.
std::string currentUserSid();

// The process at the other end of a connected named pipe (either end); 0 when unknown.
unsigned long pipePeerProcessId(void* pipe);

// Whether the process runs as this process's user. Pipe names are machine-wide (terminal
// servers): anyone may create one of our name.
bool processIsSameUser(unsigned long processId);

// Lets that one process take the foreground once: this start hands the front to the running
// console, which Windows would otherwise refuse to a process the user did not just click.
void allowForeground(unsigned long processId);

} // namespace korva::win32
