#pragma once

#include <QString>

namespace korva::demo {

class DemoStore;
class SeedSorteio;
struct Tenant;

// Demo clients: homes and businesses in six Brazilian cities, with contacts, panel users, zones,
// sectors, cameras and panel passwords.
class ClientesSeed {
public:
    static void popular(DemoStore& store, Tenant& empresa, SeedSorteio& sorte, int quantos, qint64 agora);

    // Shared by the other seeds.
    static QString pessoa(SeedSorteio& sorte);
    static QString celular(SeedSorteio& sorte, int ddd);
    static int dddDaCidade(const QString& cidade);

    // Account code of the client at this index: four hexadecimal digits, unique per company for
    // every index below kMaxContas. "0049" first, decimal-looking for the first 9973.
    static QString conta(int indice);
    // The decimal-looking codes in use, A000–FFFF, and the codes below A000 that hold a letter.
    static constexpr int kMaxContas = 9973 + 0x6000 + (0xA000 - 10000);
};

} // namespace korva::demo
