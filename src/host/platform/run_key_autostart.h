#pragma once

#include "platform/autostart.h"

#include <QString>

namespace korva {

// Windows: the value "KORVA" under HKCU\Software\Microsoft\Windows\CurrentVersion\Run, the quoted
// path of korva.exe. An entry the user switched off in the Task Manager (its value under
// ...\Explorer\StartupApproved\Run starts with an odd byte) is off; switching on clears that.
// Plain QSettings: it builds on every system, but only Windows uses it.
class RunKeyAutostart : public Autostart {
public:
    static constexpr char kRunKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr char kApprovedKey[] =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    static constexpr char kValueName[] = "KORVA";

    // `executable`: the running korva unless given.
    explicit RunKeyAutostart(QString executable = {});

    bool isEnabled() const override;
    void setEnabled(bool on) override;

private:
    QString m_executable;
};

} // namespace korva
