#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korva {

// The operator's module permissions: the module table and the conversions to and from JSON.
class OperadorPermissoes {
    Q_DECLARE_TR_FUNCTIONS(OperadorPermissoes)

public:
    struct Modulo {
        QString key;
        QString label;
    };

    // Module key -> allowed, in insertion order (table order for every set built here).
    class Set {
    public:
        std::optional<bool> value(const QString& key) const;
        bool contains(const QString& key) const { return value(key).has_value(); }
        // Replaces the value in place, or appends the key.
        void set(const QString& key, bool allowed);
        // Keys whose value is true.
        qsizetype countAllowed() const;
        qsizetype size() const { return m_entries.size(); }
        bool isEmpty() const { return m_entries.isEmpty(); }
        const QList<QPair<QString, bool>>& entries() const { return m_entries; }
        bool operator==(const Set&) const = default;

    private:
        QList<QPair<QString, bool>> m_entries;
    };

    static constexpr qsizetype kModuleCount = 16;

    // The sixteen modules in table order, labels as the operator editor shows them.
    static QList<Modulo> modules();
    // Every module allowed.
    static Set defaults();
    // From the `permissoes` member: null means absent (every module allowed). A member of the table
    // is allowed only when its value is exactly true; other members are ignored. Throws DecodeError
    // for a value that is neither null nor an object.
    static Set fromJson(const nlohmann::json& value);
    // All sixteen keys in table order; keys missing from the set are allowed. ordered_json keeps
    // the table order on the wire as long as the enclosing body is an ordered_json too.
    static nlohmann::ordered_json toPayload(const Set& set);
};

} // namespace korva
