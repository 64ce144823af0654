/*
 * Declares the sixteen permission modules once, in one table, and derives everything else from it:
 * the editor's module list, the all-allowed default set and both JSON conversions. All of these
 * follow table order. Set keeps key/allowed pairs in a list that is searched linearly, which keeps
 * insertion order. Decoding starts from the defaults and overrides only table keys found in the
 * JSON. Encoding writes every table key and treats gaps as allowed.
 */
#include "config/operador_permissoes.h"

#include "errors.h"

#include <algorithm>
#include <iterator>

namespace korva {

namespace {

// key is the name on the wire; label is the untranslated source text, which modules() translates
// with tr.
struct ModuloRow {
    const char* key;
    const char* label;
};

// Table order is the order of the operator editor and of the payload.
constexpr ModuloRow kModulos[] = {
    {"dashboard", QT_TRANSLATE_NOOP("OperadorPermissoes", "Dashboard")},
    {"fila", QT_TRANSLATE_NOOP("OperadorPermissoes", "Fila de ocorrências")},
    {"espera", QT_TRANSLATE_NOOP("OperadorPermissoes", "Em espera")},
    {"ocorrencias", QT_TRANSLATE_NOOP("OperadorPermissoes", "Ocorrências")},
    {"eventos", QT_TRANSLATE_NOOP("OperadorPermissoes", "Eventos")},
    {"conexoes", QT_TRANSLATE_NOOP("OperadorPermissoes", "Conexões")},
    {"clientes", QT_TRANSLATE_NOOP("OperadorPermissoes", "Clientes")},
    {"mapa", QT_TRANSLATE_NOOP("OperadorPermissoes", "Mapa")},
    {"centrais_armadas", QT_TRANSLATE_NOOP("OperadorPermissoes", "Centrais armadas")},
    {"cameras", QT_TRANSLATE_NOOP("OperadorPermissoes", "Câmeras")},
    {"ordens", QT_TRANSLATE_NOOP("OperadorPermissoes", "Ordens de serviço")},
    {"relatorios", QT_TRANSLATE_NOOP("OperadorPermissoes", "Relatórios")},
    {"estatisticas", QT_TRANSLATE_NOOP("OperadorPermissoes", "Estatísticas")},
    {"notificacoes", QT_TRANSLATE_NOOP("OperadorPermissoes", "Notificações")},
    {"logs", QT_TRANSLATE_NOOP("OperadorPermissoes", "Logs")},
    {"configuracoes", QT_TRANSLATE_NOOP("OperadorPermissoes", "Configurações")},
};
// Adding or removing a row without changing kModuleCount stops the build.
static_assert(std::size(kModulos) == OperadorPermissoes::kModuleCount);

} // namespace

// Linear search over the pairs. An absent key gives no value, which callers can tell apart from a
// stored false.
std::optional<bool> OperadorPermissoes::Set::value(const QString& key) const {
    for (const auto& entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return std::nullopt;
}

// An existing key is updated where it stands, so its position and the absence of duplicates are
// kept.
void OperadorPermissoes::Set::set(const QString& key, bool allowed) {
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = allowed;
            return;
        }
    }
    m_entries.append({key, allowed});
}

qsizetype OperadorPermissoes::Set::countAllowed() const {
    return std::count_if(m_entries.cbegin(), m_entries.cend(), [](const auto& e) { return e.second; });
}

QList<OperadorPermissoes::Modulo> OperadorPermissoes::modules() {
    QList<Modulo> list;
    list.reserve(kModuleCount);
    for (const auto& row : kModulos)
        list.append({QString::fromLatin1(row.key), tr(row.label)});
    return list;
}

OperadorPermissoes::Set OperadorPermissoes::defaults() {
    Set set;
    for (const auto& row : kModulos)
        set.set(QString::fromLatin1(row.key), true);
    return set;
}

OperadorPermissoes::Set OperadorPermissoes::fromJson(const nlohmann::json& value) {
    // Starting from the defaults keeps modules absent from the JSON allowed: {"fila": false} gives
    // fifteen modules allowed and fila denied.
    Set set = defaults();
    if (value.is_null())
        return set;
    if (!value.is_object())
        throw DecodeError(QStringLiteral("OperadorModel.permissoes: esperado objeto"));
    for (const auto& row : kModulos) {
        // Keys outside the table are never looked up, so they never enter the set.
        const auto it = value.find(row.key);
        // Present with any value (null included): only a JSON true allows.
        if (it != value.end())
            set.set(QString::fromLatin1(row.key), it->is_boolean() && it->get<bool>());
    }
    return set;
}

nlohmann::ordered_json OperadorPermissoes::toPayload(const Set& set) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    for (const auto& row : kModulos)
        payload[row.key] = set.value(QString::fromLatin1(row.key)).value_or(true);
    return payload;
}

} // namespace korva
