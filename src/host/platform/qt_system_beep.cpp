/*
 * Sounds the desktop alert by handing straight to QApplication::beep.
 */
#include "qt_system_beep.h"

#include <QApplication>

namespace korva {

void QtSystemBeep::beep() {
    QApplication::beep();
}

} // namespace korva
