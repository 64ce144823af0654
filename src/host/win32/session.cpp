#ifdef _WIN32
#include "session.h"

#include <windows.h>

namespace korva::win32 {

unsigned long currentSessionId() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return 0;
    return session;
}

void allowAnyForeground() {
    AllowSetForegroundWindow(ASFW_ANY);
}

} // namespace korva::win32
#endif
