/*
 * Forwards text to and from the system clipboard held by the running QGuiApplication.
 */
#include "qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace korva {

void QtClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString QtClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

} // namespace korva
