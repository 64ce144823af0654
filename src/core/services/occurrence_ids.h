#pragma once

#include <QStringList>

namespace korva {

class SettingsStore;

// The stored ids of the open occurrences, shared by the console, the push handler and the
// background monitor through the settings (each id as decimal text, in list order).
class OccurrenceIds {
public:
    explicit OccurrenceIds(SettingsStore& settings);

    // Appends the id unless it is already there; stores the list.
    void add(qint64 id);
    // Removes the id; stores the list.
    void remove(qint64 id);
    bool isEmpty() const { return m_ids.isEmpty(); }
    const QStringList& ids() const { return m_ids; }

private:
    SettingsStore& m_settings;
    QStringList m_ids;
};

} // namespace korva
