#include "tenant.h"

namespace korva::demo {

Operador* Tenant::operadorPorLogin(const QString& login) {
    for (auto& op : operadores) {
        if (op.login == login)
            return &op;
    }
    return nullptr;
}

Operador* Tenant::operadorPorId(qint64 operadorId) {
    for (auto& op : operadores) {
        if (op.id == operadorId)
            return &op;
    }
    return nullptr;
}

} // namespace korva::demo
