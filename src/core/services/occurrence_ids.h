#pragma once

#include <QStringList>

namespace korva {

class SettingsStore;

// The stored ids of the open occurrences, shared by the console, the push handler and the
// background monitor through the settings (each id as decimal text, in list order). The one writer
// of that setting.
class OccurrenceIds {
public:
    explicit OccurrenceIds(SettingsStore& settings);

    // Appends the id unless it is already there; stores the list.
    void add(qint64 id);
    // Removes the id; stores the list.
    void remove(qint64 id);
    // The whole list, as the console loaded it; stores it.
    void replace(const QList<qint64>& ids);
    // No open occurrence known (the key goes away).
    void clear();
    bool isEmpty() const { return m_ids.isEmpty(); }
    const QStringList& ids() const { return m_ids; }

private:
    SettingsStore& m_settings;
    QStringList m_ids;
};

} // namespace korva
