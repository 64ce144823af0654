#pragma once

class QTemporaryDir;

namespace korva::tools {

// Settings, sounds folder, journal and keychain fallbacks of this run go to a folder of its own.
void usePrivateUserFolders(const QTemporaryDir& home);

// The offscreen platform warns for every dialog shown (each "Ocorrência pendente" prompt); a line per
// prompt would bury the reports.
void hideOffscreenDialogWarnings();

} // namespace korva::tools
