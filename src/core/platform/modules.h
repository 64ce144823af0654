#pragma once

#include <QString>
#include <QtGlobal>

namespace korva {

// The parts of the release console on Linux that it loads after its first frame, each a library of
// its own (the sound output, the statistics screen's charts): their libraries then stay out of the
// start. A module takes the console's own symbols from the executable.
//
// The entry `symbol` of the module `fileName`, found beside the executable (the build tree) or in
// lib/korva/modules (installed); every symbol of the module is bound on loading and it is never
// unloaded. Null when it cannot be loaded, with the reason in `error`.
QFunctionPointer resolveModuleEntry(const QString& fileName, const char* symbol, QString* error);

} // namespace korva
