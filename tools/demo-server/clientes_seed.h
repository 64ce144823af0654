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

private:
    // "0049", unique per company for the first 9973 clients, hexadecimal beyond.
    static QString conta(int indice);
};

} // namespace korva::demo
