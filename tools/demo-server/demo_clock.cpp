/*
 * Supplies the demo's shifted "now" and writes instants as local ISO 8601 text. Each hour's UTC
 * offset is asked of QDateTime once and then cached. The date and time fields come from integer
 * arithmetic rather than from QDateTime formatting.
 */
#include "demo_clock.h"

#include <QDateTime>

#include <array>
#include <cstdlib>

namespace korva::demo {

namespace {

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 z, int* y, unsigned* m, unsigned* d) {
    // Moves day 0 to 0000-03-01 so each 400-year era starts in March and the leap day ends a year;
    // z = 0 still yields 1970-01-01.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(qint64(yoe) + era * 400 + (*m <= 2 ? 1 : 0));
}

void put2(char* at, unsigned v) {
    at[0] = char('0' + v / 10 % 10);
    at[1] = char('0' + v % 10);
}

// Rounds toward negative infinity: floorDiv(-1, 1000) is -1 where -1 / 1000 is 0, so instants
// before the epoch fall in the right second, hour and day.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

qint64 DemoClock::agoraMs() const {
    return QDateTime::currentMSecsSinceEpoch() + m_offsetMs;
}

qint64 DemoClock::inicioDoDiaMs(int diasAtras) const {
    const QDate dia = diaLocal(agoraMs()).addDays(-diasAtras);
    return dia.startOfDay().toMSecsSinceEpoch();
}

QDate DemoClock::diaLocal(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

int DemoClock::offsetSegundos(qint64 ms) const {
    const qint64 hora = floorDiv(ms, 3600 * 1000);
    const auto it = m_offsetPorHora.constFind(hora);
    if (it != m_offsetPorHora.cend())
        return *it;
    const int offset = QDateTime::fromMSecsSinceEpoch(hora * 3600 * 1000).offsetFromUtc();
    // Past 4096 cached hours the whole cache is dropped instead of evicting entries, which bounds
    // its size.
    if (m_offsetPorHora.size() > 4096)
        m_offsetPorHora.clear();
    m_offsetPorHora.insert(hora, offset);
    return offset;
}

QString DemoClock::iso(qint64 ms) const {
    const int offset = offsetSegundos(ms);
    // Example with offset -10800: ms 0 gives local -10800, days -1 and secs 75600, which is
    // "1969-12-31T21:00:00-03:00".
    const qint64 local = floorDiv(ms, 1000) + offset;
    const qint64 days = floorDiv(local, 86400);
    const auto secs = unsigned(local - days * 86400);
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    civilFromDays(days, &y, &m, &d);

    std::array<char, 26> buf{}; // yyyy-MM-ddTHH:mm:ss+hh:mm
    put2(&buf[0], unsigned(y) / 100);
    put2(&buf[2], unsigned(y) % 100);
    buf[4] = '-';
    put2(&buf[5], m);
    buf[7] = '-';
    put2(&buf[8], d);
    buf[10] = 'T';
    put2(&buf[11], secs / 3600);
    buf[13] = ':';
    put2(&buf[14], secs / 60 % 60);
    buf[16] = ':';
    put2(&buf[17], secs % 60);
    const int abs = std::abs(offset) / 60;
    buf[19] = offset < 0 ? '-' : '+';
    put2(&buf[20], unsigned(abs / 60));
    buf[22] = ':';
    put2(&buf[23], unsigned(abs % 60));
    // Only the first 25 bytes form the text; the last byte of the buffer stays zero.
    return QString::fromLatin1(buf.data(), 25);
}

} // namespace korva::demo
