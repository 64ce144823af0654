#pragma once

#include <QCoroTask>

class QDialog;

namespace korva {

// Opens `dialog` window-modal without a nested event loop and resumes with its result once it
// is finished (Rejected when it goes away first). The dialog is deleted afterwards.
QCoro::Task<int> showAndWait(QDialog* dialog);

} // namespace korva
