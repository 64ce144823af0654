#pragma once

#include <QString>

namespace korva {

// Bringing a sound file the operator chose into the sounds folder. Both run on a worker thread: a
// slow share must not hold the screen, and nothing here opens what is not a regular file (a FIFO
// would block open() for good).

// Why the file at `path` is not imported, from what the file system tells without opening it
// (not there, not a regular file, larger than `limit` bytes), for the operator; empty when it may be.
QString soundImportProblem(const QString& path, qint64 limit);

struct CopiedSound {
    QString temporary;   // the copy beside the sounds, when it worked
    QString problem;     // why the file is not imported, for the operator
    bool failed = false; // reading or writing failed
};

// Copies `source` into `folder` under a temporary hidden name ending in `suffix`, never past `limit`
// bytes: a file that grows while it is copied, or that is larger than it said, is refused too.
CopiedSound copySoundFile(QString source, QString folder, QString suffix, qint64 limit);

} // namespace korva
