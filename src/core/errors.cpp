/*
 * Turns any exception into the one sentence shown to the operator. It tests the most specific
 * types first, so a subclass never falls into its base class's branch.
 */
#include "errors.h"

#include <QCoreApplication>

namespace korva {

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("korva::errors", text);
}
} // namespace

// TlsError derives from TransportError, so it is tested first to keep its specific message.
// KorvaError, the base of all the console's own errors, is tested after its subclasses.
QString errorText(const std::exception& error) {
    if (const auto* api = dynamic_cast<const ApiException*>(&error))
        return api->message();
    if (const auto* tls = dynamic_cast<const TlsError*>(&error))
        return tls->message();
    if (dynamic_cast<const TransportError*>(&error))
        return tr("Sem conexão com o servidor. Verifique a rede e tente novamente.");
    if (dynamic_cast<const DecodeError*>(&error))
        return tr("O servidor enviou uma resposta que o console não entende.");
    if (const auto* own = dynamic_cast<const KorvaError*>(&error))
        return own->message(); // time-outs and the console's own errors speak Portuguese already
    // Exceptions from outside the console, such as those from the standard library, show their
    // what() text after a fixed prefix.
    return tr("Falha na operação: ") + QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error) {
    try {
        // Rethrowing recovers the exception's dynamic type for the overload above.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        // Catches thrown values that do not derive from std::exception.
        return tr("Falha na operação: erro desconhecido");
    }
}

} // namespace korva
