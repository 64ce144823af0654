/*
 * Ends the session through the services' logout and, if it throws a KorvaError, shows that error's
 * message in the context's snack bar after the catch block.
 */
#include "shell/sign_out.h"

#include "app_state/app_services.h"
#include "components/snack_bar.h"
#include "errors.h"
#include "shell/ui_context.h"

#include <optional>

namespace korva {

QCoro::Task<> signOut(UiContext& context) {
    std::optional<QString> notErased;
    try {
        co_await context.services.logout();
    } catch (const KorvaError& error) {
        notErased = error.message();
    }
    if (notErased)
        context.snackBar.showMessage(*notErased);
}

} // namespace korva
