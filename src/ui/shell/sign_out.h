#pragma once

#include <QCoroTask>

namespace korva {

struct UiContext;

// Ends the session from a screen or the drawer. A stored copy of the session that could not be
// deleted is said in the window's snack bar, which outlives the screen that asked.
QCoro::Task<> signOut(UiContext& context);

} // namespace korva
