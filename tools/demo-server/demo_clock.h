#pragma once

#include <QDate>
#include <QHash>
#include <QString>

namespace korva::demo {

// "Now" of the demo data. Tests move it forward instead of waiting (a hold that ends in ten minutes
// ends after advance(600)). Times are kept as milliseconds since the epoch and written as local
// ISO 8601 date-times with their UTC offset.
class DemoClock {
public:
    qint64 agoraMs() const;
    void avancar(qint64 segundos) { m_offsetMs += segundos * 1000; }

    // Milliseconds at local midnight of the day `diasAtras` days before today.
    qint64 inicioDoDiaMs(int diasAtras = 0) const;
    static QDate diaLocal(qint64 ms);

    // "2024-03-05T14:32:05-03:00". Cheap enough for tens of thousands of values per answer.
    QString iso(qint64 ms) const;
    QString isoAgora() const { return iso(agoraMs()); }
    // Empty for 0 ("never"), so JsonWriter::textOrNull writes null.
    QString isoOuVazio(qint64 ms) const { return ms > 0 ? iso(ms) : QString(); }

private:
    int offsetSegundos(qint64 ms) const;

    qint64 m_offsetMs = 0;
    mutable QHash<qint64, int> m_offsetPorHora; // local UTC offset by hour since the epoch
};

} // namespace korva::demo
