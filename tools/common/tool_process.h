#pragma once

class QCommandLineParser;
class QString;
class QTemporaryDir;

namespace korva::tools {

// Settings, sounds folder, journal and keychain fallbacks of this run go to a folder of its own.
void usePrivateUserFolders(const QTemporaryDir& home);

// The offscreen platform warns for every dialog shown (each "Ocorrência pendente" prompt); a line per
// prompt would bury the reports.
void hideOffscreenDialogWarnings();

// A whole number above 0 given for option `name` goes to `out`; an absent option leaves it as it
// is. False when the option was given with anything else.
bool positiveOption(const QCommandLineParser& parser, const QString& name, int* out);

} // namespace korva::tools
