/*
 * Every value is drawn from one QRandomGenerator64 stream, so the same seed and the same order of
 * calls give the same results.
 */
#include "seed_sorteio.h"

namespace korva::demo {

SeedSorteio::SeedSorteio(quint64 seed)
    : m_rng(seed ^ 0x9E3779B97F4A7C15ULL) {}

int SeedSorteio::entre(int minimo, int maximo) {
    // bounded(n) gives 0 to n-1, hence the +1: entre(3, 5) adds 0, 1 or 2 to 3.
    return minimo + int(m_rng.bounded(quint64(maximo - minimo) + 1));
}

qint64 SeedSorteio::entre64(qint64 minimo, qint64 maximo) {
    return minimo + qint64(m_rng.bounded(quint64(maximo - minimo) + 1));
}

bool SeedSorteio::chance(int porCento) {
    // chance(30) holds for draws 1 to 30 out of 100.
    return entre(1, 100) <= porCento;
}

double SeedSorteio::real(double minimo, double maximo) {
    return minimo + m_rng.generateDouble() * (maximo - minimo);
}

QString SeedSorteio::digitos(int quantos) {
    QString out;
    for (int i = 0; i < quantos; ++i)
        out += QChar(char16_t(u'0' + entre(0, 9)));
    return out;
}

QString SeedSorteio::hex(int quantos) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    for (int i = 0; i < quantos; ++i)
        out += QLatin1Char(kHex[entre(0, 15)]);
    return out;
}

} // namespace korva::demo
