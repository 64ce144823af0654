#pragma once

#include <QString>

namespace korva {

// A server timestamp as the operator reads it: local time, "dd/MM/yyyy HH:mm:ss". Screens show the
// server's own text as the tooltip. Anything that is not an ISO 8601 date and time (a bare hour,
// an empty text) is shown as it came.
QString formatTimestamp(const QString& raw);

} // namespace korva
