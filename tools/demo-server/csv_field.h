#pragma once

#include <QString>

namespace korva::demo {

// One field of the reports' CSV (";" separated, as spreadsheets set up for Brazil expect). Whatever
// separator a spreadsheet splits on (";", ",", a tab, a line break), no cell it sees starts a
// formula: a trigger character at the start of the field or right after any of those separators
// is preceded by "'". A field holding a separator, a quote or a line break is quoted.
QString csvField(QString text);

} // namespace korva::demo
