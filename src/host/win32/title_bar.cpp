/*
 * Gives registered top-level windows a dark or light title bar that follows the user's app theme
 * setting. applyTitleBarTheme records a window once in a static list and applies the theme to it
 * now. onWindowMessage, fed by the application's native message filter, recognises a theme or
 * colourisation change, prunes destroyed windows, reapplies the theme and forces a frame repaint.
 * A theme value that cannot be read leaves the windows unchanged.
 */
#ifdef _WIN32
#include "title_bar.h"

#include <windows.h>

#include <dwmapi.h>

#include <cwchar>
#include <vector>

namespace korva::win32 {

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 on current Windows 10/11, 19 before Windows 10 20H1.
constexpr DWORD kDarkModeAttribute = 20;
constexpr DWORD kDarkModeAttributeBefore20H1 = 19;

// A function-local static, so the list exists on first use and is shared by every call in the
// process.
std::vector<HWND>& windows() {
    static std::vector<HWND> list;
    return list;
}

// 1: light, 0: dark; -1 when the value cannot be read.
int appsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return -1;
    // Any nonzero value is treated as the light theme.
    return value == 0 ? 0 : 1;
}

void apply(HWND window) {
    const int light = appsUseLightTheme();
    if (light < 0)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    // The newer attribute id is tried first; the older id is used only when DWM rejects it.
    if (FAILED(DwmSetWindowAttribute(window, kDarkModeAttribute, &dark, sizeof(dark))))
        DwmSetWindowAttribute(window, kDarkModeAttributeBefore20H1, &dark, sizeof(dark));
}

bool isThemeChange(const MSG& msg) {
    if (msg.message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // lParam names the changed setting, if any; only the colour-set change counts as a theme
    // change.
    if (msg.message == WM_SETTINGCHANGE && msg.lParam != 0)
        return std::wcscmp(reinterpret_cast<const wchar_t*>(msg.lParam), L"ImmersiveColorSet") == 0;
    return false;
}
} // namespace

void applyTitleBarTheme(std::uintptr_t window) {
    const HWND hwnd = reinterpret_cast<HWND>(window);
    bool known = false;
    // A window already in the list is not added again, though the theme is still applied to it.
    for (HWND w : windows())
        known = known || w == hwnd;
    if (!known)
        windows().push_back(hwnd);
    apply(hwnd);
}

bool onWindowMessage(const void* message) {
    const MSG& msg = *static_cast<const MSG*>(message);
    if (!isThemeChange(msg))
        return false;
    std::vector<HWND>& list = windows();
    // Windows that were destroyed meanwhile drop out.
    std::vector<HWND> alive;
    for (HWND w : list) {
        if (IsWindow(w)) {
            apply(w);
            alive.push_back(w);
        }
    }
    // Only windows that still exist stay registered, so destroyed handles are not kept or touched
    // again.
    list.swap(alive);
    // A title bar only repaints its non-client area when told to.
    for (HWND w : list)
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // true tells the caller that the message was a theme change and has been handled here.
    return true;
}

} // namespace korva::win32
#endif
