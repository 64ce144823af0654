#pragma once

#include <QRandomGenerator64>
#include <QString>

#include <array>
#include <vector>

namespace korva::demo {

// The seed's dice: every choice of the demo data comes from here, so one seed always gives the same data.
class SeedSorteio {
public:
    explicit SeedSorteio(quint64 seed);

    int entre(int minimo, int maximo); // both included
    qint64 entre64(qint64 minimo, qint64 maximo);
    bool chance(int porCento);
    double real(double minimo, double maximo);
    QString digitos(int quantos);
    QString hex(int quantos);

    template <typename T, std::size_t N> const T& um(const std::array<T, N>& opcoes) {
        return opcoes[std::size_t(entre(0, int(N) - 1))];
    }
    template <typename T> const T& um(const std::vector<T>& opcoes) {
        return opcoes[std::size_t(entre(0, int(opcoes.size()) - 1))];
    }

private:
    QRandomGenerator64 m_rng;
};

} // namespace korva::demo
