#pragma once

#include <cstdint>

namespace korva::win32 {

// The title bar follows the apps' colour mode: dark exactly when the current user's
// AppsUseLightTheme is 0. When the value cannot be read the title bar is left as it is.
// `window` is the HWND of a top-level window; it is remembered so that theme changes reach it.
void applyTitleBarTheme(std::uintptr_t window);

// Offered every native message (a MSG*): re-applies the title-bar theme to the remembered windows
// when the system's colours or colour mode change. Never consumes the message. True when it was
// such a change.
bool onWindowMessage(const void* message);

} // namespace korva::win32
