#pragma once

#include <QString>

namespace korva {

// Files the console saves for the operator under names the server gave (attachments, reports).

// The server's name reduced to a plain file name this computer can save under: no folders, no
// control or format characters (a right-to-left override makes "laudo\u202Efdp.exe" read as
// "laudoexe.pdf"), none of <>:"/\|?*, no trailing dots or spaces, no reserved device name
// (CON, NUL, COM1...); `fallback` when nothing is left.
QString safeFileName(const QString& name, const QString& fallback = QStringLiteral("anexo"));

// Documents and images (pdf, png, jpg, jpeg, txt, csv): the only files the console opens with
// the desktop's program after saving them; any other is shown in its folder.
bool openableAfterSave(const QString& path);

// Marks a saved file as downloaded from the internet (on Windows the Zone.Identifier stream, so
// the system warns before running it); nothing elsewhere. Best effort.
void markAsDownloaded(const QString& path);

} // namespace korva
