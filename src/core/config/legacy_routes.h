#pragma once

#include <QString>
#include <QUrlQuery>

#include <optional>

namespace korva {

// Paths of the console's previous generation and where they lead now.
// The new location (path and query), or none when `path` is not an old path.
std::optional<QString> resolveLegacyRedirect(const QString& path, const QUrlQuery& query);

} // namespace korva
