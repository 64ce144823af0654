#include "services/occurrence_ids.h"

#include "config/settings_store.h"

namespace korva {

OccurrenceIds::OccurrenceIds(SettingsStore& settings)
    : m_settings(settings), m_ids(settings.textList(SettingsKeys::activeOccurrenceIds))
{
}

void OccurrenceIds::add(qint64 id)
{
    const QString text = QString::number(id);
    if (m_ids.contains(text))
        return;
    m_ids.append(text);
    m_settings.setTextList(SettingsKeys::activeOccurrenceIds, m_ids);
}

void OccurrenceIds::remove(qint64 id)
{
    m_ids.removeAll(QString::number(id));
    m_settings.setTextList(SettingsKeys::activeOccurrenceIds, m_ids);
}

} // namespace korva
