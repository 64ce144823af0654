/*
 * Maps an order's status key to a translated label and a color through one static table, and
 * builds the select options for status and priority.
 */
#include "pages/live_ordens_page/ordem_status.h"

#include "shell/theme.h"

#include <QCoreApplication>

namespace korva::ordem {

namespace {
struct Status {
    const char* key;
    const char* label;
    QColor color;
};

const QList<Status>& statuses() {
    // The labels are only marked for translation here, under the "Ordem" context. They are
    // translated at each lookup, so they follow the language active at that moment.
    static const QList<Status> table = {
        {"aberta", QT_TRANSLATE_NOOP("Ordem", "Aberta"), StateColors::orange},
        {"em_andamento", QT_TRANSLATE_NOOP("Ordem", "Em andamento"), StateColors::blue},
        {"concluida", QT_TRANSLATE_NOOP("Ordem", "Concluída"), StateColors::green},
        {"cancelada", QT_TRANSLATE_NOOP("Ordem", "Cancelada"), StateColors::grey},
    };
    return table;
}

// Linear search; returns a pointer into the static table, which lives for the whole program, or
// nullptr.
const Status* find(const QString& key) {
    for (const Status& s : statuses()) {
        if (key == QLatin1String(s.key))
            return &s;
    }
    return nullptr;
}
} // namespace

QString statusLabel(const QString& key) {
    const Status* s = find(key);
    // An unknown key is shown unchanged, e.g. "pendente" reads "pendente".
    return s ? QCoreApplication::translate("Ordem", s->label) : key;
}

QColor statusColor(const QString& key) {
    const Status* s = find(key);
    // An unknown key gets orange, the same color as "aberta".
    return s ? s->color : StateColors::orange;
}

QList<Option> statusOptions() {
    QList<Option> options;
    for (const Status& s : statuses())
        options.append({QCoreApplication::translate("Ordem", s.label), QLatin1String(s.key)});
    return options;
}

QList<Option> prioridadeOptions() {
    return {{QCoreApplication::translate("Ordem", "Baixa"), QStringLiteral("baixa")},
            {QCoreApplication::translate("Ordem", "Média"), QStringLiteral("media")},
            {QCoreApplication::translate("Ordem", "Alta"), QStringLiteral("alta")}};
}

} // namespace korva::ordem
