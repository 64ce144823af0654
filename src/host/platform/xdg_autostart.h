#pragma once

#include "platform/autostart.h"

#include <QString>

namespace korva {

// The desktop's autostart entry of the user: $XDG_CONFIG_HOME/autostart/korva.desktop
// (~/.config/autostart when XDG_CONFIG_HOME is unset). Read from the file every time: an entry
// removed by hand, hidden (Hidden=true) or switched off by the desktop
// (X-GNOME-Autostart-enabled=false) is off. An entry that is a symbolic link is never written
// through (turning it off removes the link only).
class XdgAutostart : public Autostart {
public:
    // `executable`: what the entry starts (the running korva unless a test gives another).
    explicit XdgAutostart(QString executable = {});

    static QString entryPath();
    // The Exec= value that starts `program` with no arguments, quoted as the desktop entry format
    // wants it (reserved characters escaped, then the string escapes, '%' doubled).
    static QString execValue(const QString& program);

    bool isEnabled() const override;
    void setEnabled(bool on) override;

private:
    QString m_executable;
};

} // namespace korva
