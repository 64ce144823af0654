#pragma once

#include <QString>

namespace korva::test {

// Points HOME, XDG folders and QStandardPaths at a private temporary folder for this test process,
// so no test touches the real user's settings, keychain or sounds folder. Call first in initTestCase().
void isolateUserDirs();

// A fresh INI path inside the isolated folder.
QString tempSettingsPath();

} // namespace korva::test
