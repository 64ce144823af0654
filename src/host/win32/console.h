#pragma once

namespace korva::win32 {

// Started from a command prompt, the console's output goes to that prompt; started from the
// desktop under a debugger, a console of its own opens. Otherwise nothing changes.
void attachConsole();

} // namespace korva::win32
