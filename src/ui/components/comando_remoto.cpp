#include "components/comando_remoto.h"

#include "components/snack_bar.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>

namespace korva {

namespace {

constexpr std::chrono::milliseconds kSucesso{4000};
constexpr std::chrono::milliseconds kFalha{8000};

QString tr(const char* text) {
    return QCoreApplication::translate("ComandoRemoto", text);
}

// The back end's own words when it sent any; a non-text value is shown as written.
QString mensagemDe(const nlohmann::json& result) {
    // find() on anything but an object is end().
    const auto it = result.find("message");
    if (it == result.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace

void showComandoRemotoSnackBar(SnackBar& snackBar, const nlohmann::json& result) {
    // Only a real `true` counts: "true", 1 or a missing flag are failures.
    const auto ok = result.find("ok");
    const bool sucesso = ok != result.end() && ok->is_boolean() && ok->get<bool>();
    QString texto = mensagemDe(result);
    // An empty text would leave a blank bar: the standard sentence says at least what happened.
    if (texto.isEmpty())
        texto = sucesso ? tr("Comando enviado.") : tr("Falha no comando.");
    if (sucesso)
        snackBar.showMessage(texto, kSucesso);
    else
        snackBar.showError(texto, kFalha);
}

} // namespace korva
