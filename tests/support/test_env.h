#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QProcess;

namespace korva::test {

// Points HOME, XDG folders and QStandardPaths at a private temporary folder for this test process,
// so no test touches the real user's settings, keychain or sounds folder. Call first in initTestCase().
void isolateUserDirs();
// The same folders below `home` (made here), for a child process's environment.
void isolateUserDirs(QProcessEnvironment& env, const QString& home);

// A fresh INI path inside the isolated folder.
QString tempSettingsPath();

// A daemon a test starts (a sound server, a bus, a keyring) dies with the test process, also when
// that crashes: none is left running for good.
void dieWithParent(QProcess& process);
// Terminates it (killed after 3 s) and lets it go.
void endProcess(std::unique_ptr<QProcess>& process);

} // namespace korva::test
