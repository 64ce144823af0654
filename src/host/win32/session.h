#pragma once

namespace korva::win32 {

// The desktop session this process runs in (each signed-in user's desktop, also over Remote
// Desktop, has its own).
unsigned long currentSessionId();

// Lets any process take the foreground once: this start hands the front to the running console,
// which Windows would otherwise refuse to a process the user did not just click.
void allowAnyForeground();

} // namespace korva::win32
