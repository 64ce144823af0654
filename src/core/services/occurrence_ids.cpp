/*
 * Keeps the open occurrence ids as decimal texts in one settings list, read once at construction;
 * each change updates the in-memory copy and writes the whole list back.
 */
#include "services/occurrence_ids.h"

#include "config/settings_store.h"

namespace korva {

OccurrenceIds::OccurrenceIds(SettingsStore& settings)
    : m_settings(settings)
    , m_ids(settings.textList(SettingsKeys::activeOccurrenceIds)) {}

// A duplicate id is skipped and nothing is written.
void OccurrenceIds::add(qint64 id) {
    const QString text = QString::number(id);
    if (m_ids.contains(text))
        return;
    m_ids.append(text);
    m_settings.setTextList(SettingsKeys::activeOccurrenceIds, m_ids);
}

void OccurrenceIds::replace(const QList<qint64>& ids) {
    m_ids.clear();
    for (const qint64 id : ids)
        m_ids.append(QString::number(id));
    m_settings.setTextList(SettingsKeys::activeOccurrenceIds, m_ids);
}

void OccurrenceIds::clear() {
    m_ids.clear();
    m_settings.remove(SettingsKeys::activeOccurrenceIds);
}

// Removing an absent id still rewrites the unchanged list.
void OccurrenceIds::remove(qint64 id) {
    m_ids.removeAll(QString::number(id));
    m_settings.setTextList(SettingsKeys::activeOccurrenceIds, m_ids);
}

} // namespace korva
