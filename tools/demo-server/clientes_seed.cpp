/*
 * Fills a company's client list with generated demo clients drawn from the fixed tables of cities,
 * names, businesses, streets, zones and equipment below, using a SeedSorteio for every choice.
 * popular is the main entry point: for each index it builds one Cliente with address, phones,
 * panel passwords, contacts, panel users, zones, sectors and cameras, then appends it to the
 * tenant. It takes every id from store.nextId and the account code from conta, and it forces fixed
 * showcase cases on the first few indices. pessoa, celular and dddDaCidade are small helpers that
 * popular also uses.
 */
#include "clientes_seed.h"

#include "demo_store.h"
#include "seed_sorteio.h"
#include "tenant.h"

#include <QRegularExpression>
#include <QSet>

#include <array>
#include <vector>

namespace korva::demo {

namespace {

// One city template: cep holds only the first three postal digits, which popular completes with
// two and three drawn digits, and bairros gives the neighbourhoods a client is drawn from.
struct Cidade {
    const char* nome;
    const char* uf;
    double lat;
    double lon;
    int ddd;
    const char* cep; // first three digits
    std::array<const char*, 6> bairros;
};

// Clients take cities in turn by index (i % 6), so clients 0 and 6 are in São Paulo and client 1
// is in Campinas.
constexpr std::array<Cidade, 6> kCidades = {{
    {"São Paulo",
     "SP",
     -23.5505,
     -46.6333,
     11,
     "041",
     {"Moema", "Pinheiros", "Vila Mariana", "Tatuapé", "Santana", "Mooca"}},
    {"Campinas",
     "SP",
     -22.9056,
     -47.0608,
     19,
     "130",
     {"Cambuí", "Taquaral", "Barão Geraldo", "Centro", "Guanabara", "Nova Campinas"}},
    {"Curitiba",
     "PR",
     -25.4284,
     -49.2733,
     41,
     "804",
     {"Batel", "Água Verde", "Centro Cívico", "Bigorrilho", "Portão", "Juvevê"}},
    {"Porto Alegre",
     "RS",
     -30.0346,
     -51.2177,
     51,
     "904",
     {"Moinhos de Vento", "Petrópolis", "Menino Deus", "Bom Fim", "Cidade Baixa", "Tristeza"}},
    {"Belo Horizonte",
     "MG",
     -19.9167,
     -43.9345,
     31,
     "301",
     {"Savassi", "Funcionários", "Lourdes", "Pampulha", "Buritis", "Sion"}},
    {"Florianópolis",
     "SC",
     -27.5954,
     -48.5480,
     48,
     "880",
     {"Centro", "Trindade", "Lagoa da Conceição", "Itacorubi", "Córrego Grande", "Jurerê"}},
}};

// First names used for contacts, panel users and residential client names.
constexpr std::array<const char*, 30> kNomes = {
    "Ana",      "Maria",   "João",    "José",    "Carlos",   "Paulo",   "Lucas",   "Mariana",
    "Fernanda", "Rafael",  "Gabriel", "Juliana", "Camila",   "Bruno",   "Rodrigo", "Patrícia",
    "Aline",    "Marcelo", "Renata",  "Thiago",  "Beatriz",  "Eduardo", "Luciana", "Felipe",
    "Larissa",  "Gustavo", "Vanessa", "André",   "Cristina", "Diego"};

constexpr std::array<const char*, 32> kSobrenomes = {
    "Silva",   "Santos",    "Oliveira", "Souza",   "Rodrigues", "Ferreira", "Alves",      "Pereira",
    "Lima",    "Gomes",     "Costa",    "Ribeiro", "Martins",   "Carvalho", "Almeida",    "Lopes",
    "Soares",  "Fernandes", "Vieira",   "Barbosa", "Rocha",     "Dias",     "Nascimento", "Andrade",
    "Moreira", "Nunes",     "Marques",  "Machado", "Mendes",    "Freitas",  "Cardoso",    "Teixeira"};

// Business names can be drawn more than once, so popular makes repeats unique by adding the
// neighbourhood or the account code.
constexpr std::array<const char*, 32> kEmpresas = {"Padaria Pão Dourado",
                                                   "Farmácia São João",
                                                   "Mercado Bom Preço",
                                                   "Auto Peças Paulista",
                                                   "Clínica Odontológica Sorriso",
                                                   "Escritório Contábil Almeida",
                                                   "Calçados Passo Firme",
                                                   "Pet Shop Amigo Fiel",
                                                   "Restaurante Sabor Caseiro",
                                                   "Academia Corpo em Forma",
                                                   "Escola Infantil Pequeno Príncipe",
                                                   "Ótica Visão Clara",
                                                   "Depósito de Materiais Construir",
                                                   "Oficina Mecânica Dois Irmãos",
                                                   "Salão de Beleza Bela Arte",
                                                   "Lanchonete Ponto Certo",
                                                   "Papelaria Estrela",
                                                   "Distribuidora Central de Bebidas",
                                                   "Consultório Dr. Mendes",
                                                   "Galpão Logístico Rota Sul",
                                                   "Igreja Comunidade da Paz",
                                                   "Loja de Roupas Estilo",
                                                   "Sorveteria Gelato Mio",
                                                   "Imobiliária Chave de Ouro",
                                                   "Livraria Página Nova",
                                                   "Floricultura Jardim Secreto",
                                                   "Açougue Boi de Ouro",
                                                   "Hortifruti Colheita",
                                                   "Joalheria Brilho Eterno",
                                                   "Laboratório Vida",
                                                   "Posto Bandeira Azul",
                                                   "Hotel Recanto do Sol"};

// Street names for clients that have an address.
constexpr std::array<const char*, 15> kRuas = {
    "Rua das Flores",          "Avenida Brasil",    "Rua XV de Novembro",     "Rua Sete de Setembro",
    "Rua Dom Pedro II",        "Rua Tiradentes",    "Avenida Independência",  "Rua Marechal Deodoro",
    "Rua Barão do Rio Branco", "Rua Santos Dumont", "Avenida Getúlio Vargas", "Rua José Bonifácio",
    "Rua das Palmeiras",       "Rua Carlos Gomes",  "Rua Duque de Caxias"};

// Building names used for the apartment style of residential client name.
constexpr std::array<const char*, 8> kEdificios = {"Solar das Palmeiras", "Residencial Ipê", "Torre Azul",
                                                   "Parque das Águas",    "Villa Bella",     "Jardim Europa",
                                                   "Monte Verde",         "Bela Vista"};

// Words drawn for palavraChave, for the client and for some panel users.
constexpr std::array<const char*, 12> kPalavras = {"girassol",  "farol",  "jabuticaba", "cerejeira",
                                                   "horizonte", "cometa", "aurora",     "pitanga",
                                                   "sabiá",     "bambu",  "araucária",  "maré"};

// Free-text notes, attached to a client only when chance(30) is drawn.
constexpr std::array<const char*, 8> kObservacoes = {"Cliente possui cachorro no quintal.",
                                                     "Chave reserva com o zelador.",
                                                     "Ligar primeiro para o gerente da loja.",
                                                     "Imóvel fica vazio aos fins de semana.",
                                                     "Portão da garagem com defeito intermitente.",
                                                     "Idosa mora sozinha; em pânico, acionar também a filha.",
                                                     "Vigia noturno de segunda a sexta, das 22h às 6h.",
                                                     "Sensor da janela dos fundos dispara com vento forte."};

// A zone template: the zone at position k of a client takes entry k, with its name and installed
// equipment.
struct ZonaModelo {
    const char* nome;
    const char* equipamento;
};

// Residential clients draw 6 to 10 zones and index this table from 0, so it must cover the largest
// count drawn.
constexpr std::array<ZonaModelo, 10> kZonasCasa = {{{"Porta de entrada", "Sensor magnético"},
                                                    {"Sala", "Sensor infravermelho"},
                                                    {"Cozinha", "Sensor infravermelho"},
                                                    {"Corredor", "Sensor infravermelho"},
                                                    {"Quarto principal", "Sensor infravermelho"},
                                                    {"Janela dos fundos", "Sensor magnético"},
                                                    {"Garagem", "Sensor infravermelho"},
                                                    {"Área de serviço", "Sensor magnético"},
                                                    {"Muro lateral", "Barreira infravermelha"},
                                                    {"Portão social", "Sensor magnético"}}};

// Commercial clients draw 8 to 14 zones, so this table needs all 14 entries.
constexpr std::array<ZonaModelo, 14> kZonasComercio = {{{"Porta de vidro", "Sensor de quebra de vidro"},
                                                        {"Vitrine", "Sensor infravermelho"},
                                                        {"Caixa", "Botão de pânico"},
                                                        {"Salão de vendas", "Sensor infravermelho"},
                                                        {"Estoque", "Sensor infravermelho"},
                                                        {"Porta do estoque", "Sensor magnético"},
                                                        {"Escritório", "Sensor infravermelho"},
                                                        {"Cozinha", "Sensor de fumaça"},
                                                        {"Depósito", "Sensor infravermelho"},
                                                        {"Porta dos fundos", "Sensor magnético"},
                                                        {"Telhado", "Sensor infravermelho"},
                                                        {"Recepção", "Sensor infravermelho"},
                                                        {"Cofre", "Sensor sísmico"},
                                                        {"Corredor", "Sensor infravermelho"}}};

// Roles for every contact after the first, which gets a fixed role instead.
constexpr std::array<const char*, 6> kLocaisContato = {"Proprietário", "Cônjuge", "Filho(a)",
                                                       "Vizinho",      "Zelador", "Gerente"};

// Indexed by camera position, so a client's first camera is always "Entrada"; at most four are
// drawn, so only the first four entries are reached.
constexpr std::array<const char*, 6> kLocaisCamera = {"Entrada", "Garagem", "Fundos",
                                                      "Salão",   "Caixa",   "Estoque"};

// The tables hold accented UTF-8 literals, so they must be decoded as UTF-8 and not as Latin-1.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Builds a landline in the form "(DD) 3XXX-XXXX"; for example ddd 41 with drawn digits 123 and
// 4567 gives "(41) 3123-4567".
QString telefoneFixo(SeedSorteio& sorte, int ddd) {
    return QStringLiteral("(%1) 3%2-%3").arg(ddd).arg(sorte.digitos(3), sorte.digitos(4));
}

QString emailDe(const QString& nome) {
    QString local = nome.toLower().normalized(QString::NormalizationForm_D);
    local.remove(QRegularExpression(QStringLiteral("[^a-z ]")));
    return local.simplified().replace(u' ', u'.') + QStringLiteral("@exemplo.com.br");
}

} // namespace

// Draws the first name and the surname independently, so the same full name can come up again.
QString ClientesSeed::pessoa(SeedSorteio& sorte) {
    return q(sorte.um(kNomes)) + u' ' + q(sorte.um(kSobrenomes));
}

// Builds a mobile number in the form "(DD) 9XXXX-XXXX" from two four-digit draws.
QString ClientesSeed::celular(SeedSorteio& sorte, int ddd) {
    return QStringLiteral("(%1) 9%2-%3").arg(ddd).arg(sorte.digitos(4), sorte.digitos(4));
}

// Compares the name exactly with the table names; an empty or unknown city falls back to 11, the
// São Paulo code.
int ClientesSeed::dddDaCidade(const QString& cidade) {
    for (const Cidade& c : kCidades) {
        if (cidade == q(c.nome))
            return c.ddd;
    }
    return 11;
}

// Maps a client index to a four-character account code. Because 37 is invertible modulo the prime,
// the decimal branch gives a different code to each index from 0 to 9972, and codes 9973 to 9999
// are never produced. For example index 0 gives 49, shown as "0049", and index 1 gives "0086".
QString ClientesSeed::conta(int indice) {
    // 9973 is prime, so (i * 37 + 49) % 9973 visits every decimal-looking code once, scattered.
    constexpr int kDecimais = 9973;
    // Indices 0 to 9972 take the decimal branch; higher ones index the letter list.
    if (indice < kDecimais)
        return QStringLiteral("%1").arg((indice * 37 + 49) % kDecimais, 4, 10, QLatin1Char('0'));
    // Beyond, the codes with a letter: A000–FFFF first, then the lower ones that hold a letter.
    static const std::vector<quint16> comLetra = [] {
        std::vector<quint16> codigos;
        codigos.reserve(std::size_t(kMaxContas - kDecimais));
        for (int n = 0xA000; n <= 0xFFFF; ++n)
            codigos.push_back(quint16(n));
        for (int n = 0; n < 0xA000; ++n) {
            // Below A000 the top hex digit is already 0 to 9, so a code holds a letter only if one
            // of its lower three digits is above 9. For example 0x1F20 is kept, while 0x1920 is
            // skipped because it looks decimal.
            if ((n & 0xF) > 9 || ((n >> 4) & 0xF) > 9 || ((n >> 8) & 0xF) > 9)
                codigos.push_back(quint16(n));
        }
        return codigos;
    }();
    // Zero-padded to four hex digits and uppercased: index 9973 gives "A000", and index 34549
    // gives the first lower code, "000A".
    return QStringLiteral("%1")
        .arg(comLetra.at(std::size_t(indice - kDecimais)), 4, 16, QLatin1Char('0'))
        .toUpper();
}

// Runs once per index from 0 to quantos-1 and moves each finished client into empresa.clientes.
// The client takes its id first, then its contacts, users, zones, sectors and cameras take theirs
// in that order.
void ClientesSeed::popular(DemoStore& store, Tenant& empresa, SeedSorteio& sorte, int quantos, qint64 agora) {
    // The first clients of each company show the cases the client screens draw, whatever the seed:
    // 0 ("0049") every kind of panel user, zone and camera; 2 a panel with every password but offline
    // and 4 one of a manufacturer the receivers do not take (the monitoring seed leaves client 2
    // offline and client 4 never connected); 5 a record without address; 6–8 the operational flags.
    // The rest are drawn.
    constexpr int kVitrine = 0, kOfflineComSenhas = 2, kParadox = 4, kSemEndereco = 5;
    // Holds the names already given in this call, so that each new name can be checked for a
    // repeat.
    QSet<QString> nomesUsados;
    nomesUsados.reserve(quantos);
    for (int i = 0; i < quantos; ++i) {
        const Cidade& cidade = kCidades[std::size_t(i % int(kCidades.size()))];
        const bool comercio = sorte.chance(45);
        // Client 5 always lacks an address; any other client lacks one only when chance(4) comes
        // up.
        const bool semEndereco = i == kSemEndereco || sorte.chance(4);
        Cliente c;
        c.id = store.nextId();
        c.codigoConta = conta(i);
        // For index 4 the ternary stops at "Paradox", so that client never reaches the chance(70)
        // draw.
        c.fabricante = i == kParadox      ? QStringLiteral("Paradox")
                       : sorte.chance(70) ? QStringLiteral("intelbras")
                                          : QStringLiteral("jfl");
        // Client 2 still makes the manufacturer draw and is then forced to Intelbras, so it stays
        // commandable for the password showcase.
        if (i == kOfflineComSenhas)
            c.fabricante = QStringLiteral("intelbras");
        // The surname and neighbourhood are drawn for every client, even for businesses, which use
        // neither in the name.
        const QString sobrenome = q(sorte.um(kSobrenomes));
        const QString bairro = q(sorte.um(cidade.bairros));
        if (comercio) {
            c.nome = q(sorte.um(kEmpresas));
            // A business gets a legal name made of the trading name plus " Ltda." or " ME", chosen
            // at even odds.
            c.empresa = c.nome + (sorte.chance(50) ? QStringLiteral(" Ltda.") : QStringLiteral(" ME"));
        } else {
            // Four residential name styles; draw 3 falls to the default, "Sobrado".
            switch (sorte.entre(0, 3)) {
            case 0:
                c.nome = QStringLiteral("Residência ") + q(sorte.um(kNomes)) + u' ' + sobrenome;
                break;
            case 1:
                c.nome = QStringLiteral("Família ") + sobrenome;
                break;
            case 2:
                // The apartment number is floor times ten plus a unit, so draws 12 and 3 give
                // "Apto 123".
                c.nome = QStringLiteral("Apto %1 — Ed. %2")
                             .arg(sorte.entre(1, 24) * 10 + sorte.entre(1, 4))
                             .arg(q(sorte.um(kEdificios)));
                break;
            default:
                c.nome = QStringLiteral("Sobrado ") + sobrenome;
            }
        }
        // A repeated name first gains its neighbourhood, but only for clients with an address,
        // since a client without one shows no neighbourhood. If the name is still taken, it also
        // gains the account code, for example "Farmácia São João — Batel (0123)".
        if (nomesUsados.contains(c.nome) && !semEndereco)
            c.nome += QStringLiteral(" — ") + bairro;
        if (nomesUsados.contains(c.nome))
            c.nome += QStringLiteral(" (%1)").arg(c.codigoConta);
        nomesUsados.insert(c.nome);

        // A record without address is one registered in a hurry: no city, no map point.
        if (!semEndereco) {
            c.bairro = bairro;
            c.endereco = q(sorte.um(kRuas));
            c.numero = QString::number(sorte.entre(12, 2480));
            c.cidade = q(cidade.nome);
            c.uf = QLatin1String(cidade.uf);
            c.cep =
                QStringLiteral("%1%2-%3").arg(QLatin1String(cidade.cep), sorte.digitos(2), sorte.digitos(3));
            // chance(8) leaves an addressed client without coordinates, so having an address does
            // not mean the client has a map point.
            if (!sorte.chance(8)) {
                // The point is jittered up to 0.06° in latitude and 0.07° in longitude around the
                // city centre and written with six decimals.
                c.latitude = QString::number(cidade.lat + sorte.real(-0.06, 0.06), 'f', 6);
                c.longitude = QString::number(cidade.lon + sorte.real(-0.07, 0.07), 'f', 6);
            }
        }
        // Businesses list a landline and a mobile separated by " / "; residences list only a
        // mobile.
        c.telefones =
            comercio ? telefoneFixo(sorte, cidade.ddd) + QStringLiteral(" / ") + celular(sorte, cidade.ddd)
                     : celular(sorte, cidade.ddd);
        c.particao = sorte.chance(5) ? QStringLiteral("2") : QStringLiteral("1");
        c.palavraChave = sorte.chance(80) ? q(sorte.um(kPalavras)) : QString();
        c.observacoes = sorte.chance(30) ? q(sorte.um(kObservacoes)) : QString();
        // The first MAC byte is D8 for JFL panels and 00 for the others; the other five bytes are
        // random hex. With chance(15) the MAC is left empty.
        c.mac = sorte.chance(85)
                    ? QStringLiteral("%1:%2:%3:%4:%5:%6")
                          .arg(c.fabricante == u"jfl" ? QStringLiteral("D8") : QStringLiteral("00"),
                               sorte.hex(2), sorte.hex(2), sorte.hex(2), sorte.hex(2), sorte.hex(2))
                    : QString();
        // Empty: the panel never reported arming (the monitoring seed then gives it no arm reports).
        const int estado = sorte.entre(1, 100);
        // A draw of 1 to 45 gives armado, 46 to 90 gives desarmado and 91 to 100 gives empty; a
        // client without an address is always cleared afterwards.
        c.statusAlarme = estado <= 45   ? QStringLiteral("armado")
                         : estado <= 90 ? QStringLiteral("desarmado")
                                        : QString();
        if (semEndereco)
            c.statusAlarme.clear();
        // Index 6 is forced into maintenance, index 7 into both travel and patrol and index 8 into
        // disconnection suppression. Because || short-circuits, those indices skip the matching
        // chance draw.
        c.flagManutencao = i == 6 || sorte.chance(4);
        c.flagViagem = i == 7 || sorte.chance(4);
        c.flagRonda = i == 7 || sorte.chance(2);
        c.suprimirDesconexao = i == 8 || sorte.chance(5);
        // Creation time is in milliseconds: a client without an address is 1 to 20 days old and
        // any other 30 to 900. For example 30 days is 2,592,000,000 ms before agora.
        c.criadoEm = agora - sorte.entre64(semEndereco ? 1 : 30, semEndereco ? 20 : 900) * 24 * 3600 * 1000;

        // Panel passwords: most Intelbras panels can be commanded; few JFL ones have any.
        const int senhas = sorte.entre(1, 100);
        // Client 2 gets all three passwords, so the screens can show a panel with a full set.
        if (i == kOfflineComSenhas) {
            c.senhaAcessoRemoto = sorte.digitos(6);
            c.senhaMaster = sorte.digitos(6);
            c.senhaInstalador = sorte.digitos(4);
        } else if (semEndereco) {
            // nothing on record yet
        } else if (c.fabricante == u"intelbras") {
            // For Intelbras, a draw of 1 to 75 gives a six-digit remote access password. A draw of
            // 1 to 65 or 86 to 100 also gives a four-digit master (chance 80) or installer
            // password, and sometimes both. So a draw of 66 to 75 gives remote access only, and 76
            // to 85 gives nothing.
            if (senhas <= 75)
                c.senhaAcessoRemoto = sorte.digitos(6);
            if (senhas <= 65 || senhas > 85) {
                const bool master = sorte.chance(80);
                (master ? c.senhaMaster : c.senhaInstalador) = sorte.digitos(4);
                if (sorte.chance(25))
                    (master ? c.senhaInstalador : c.senhaMaster) = sorte.digitos(4);
            }
        } else if (senhas <= 30) {
            // Any other manufacturer, JFL or Paradox, gets only a master password, and only on a
            // draw of 30 or below.
            c.senhaMaster = sorte.digitos(4);
        }

        // Each client gets 2 to 4 contacts. The first has a fixed role by client type, always has
        // a mobile and is the one most likely to get an email.
        const int nContatos = sorte.entre(2, 4);
        for (int k = 0; k < nContatos; ++k) {
            Cliente::Contato contato;
            contato.id = store.nextId();
            contato.nome = pessoa(sorte);
            contato.local = k == 0
                                ? (comercio ? QStringLiteral("Proprietário") : QStringLiteral("Responsável"))
                                : q(sorte.um(kLocaisContato));
            if (k == 0 || sorte.chance(80))
                contato.celular = celular(sorte, cidade.ddd);
            if (sorte.chance(35))
                contato.telefone = telefoneFixo(sorte, cidade.ddd);
            if (comercio && sorte.chance(30))
                contato.ramal = sorte.digitos(3);
            if (k == 0 ? sorte.chance(80) : sorte.chance(30))
                contato.email = emailDe(contato.nome);
            c.contatos.push_back(contato);
        }

        // Panel users: the first is the owner; a few left the site (inactive), and users read from
        // older panels carry no active flag at all.
        const bool vitrine = i == kVitrine;
        // The showcase client always has four users, so it can show each user state.
        const int nUsuarios = vitrine ? 4 : sorte.entre(2, 5);
        for (int k = 0; k < nUsuarios; ++k) {
            Cliente::Usuario u;
            u.id = store.nextId();
            u.codigoUsuario = QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
            // User 01 is named after the first contact, which makes that contact the panel owner.
            u.nome = k == 0 && !c.contatos.empty() ? c.contatos.front().nome : pessoa(sorte);
            u.telefone = sorte.chance(20) ? telefoneFixo(sorte, cidade.ddd) : QString();
            u.celular = sorte.chance(70) ? celular(sorte, cidade.ddd) : QString();
            u.palavraChave = sorte.chance(40) ? q(sorte.um(kPalavras)) : QString();
            // For the showcase, user 3 gets 1 (inactive), user 4 gets 10 (no flag) and the rest
            // get 100. For other clients, a draw of 1 to 8 marks a user inactive and 9 to 16
            // removes the flag. The first user is never changed, so its ativo keeps its default.
            const int situacao = vitrine ? (k == 2 ? 1 : k == 3 ? 10 : 100) : sorte.entre(1, 100);
            if (k > 0 && situacao <= 8)
                u.ativo = false;
            else if (k > 0 && situacao <= 16)
                u.ativo = std::nullopt;
            c.usuarios.push_back(u);
        }

        // Some zones were registered without saying what is installed.
        const int nZonas = comercio ? sorte.entre(8, 14) : sorte.entre(6, 10);
        for (int k = 0; k < nZonas; ++k) {
            // Zones take the first nZonas template entries in order and are numbered from 1.
            const ZonaModelo& m = comercio ? kZonasComercio[std::size_t(k)] : kZonasCasa[std::size_t(k)];
            // The showcase client's last zone always lacks equipment, so that case always appears.
            const bool semEquipamento = (vitrine && k == nZonas - 1) || sorte.chance(12);
            c.zonas.push_back(Cliente::Zona{store.nextId(), k + 1, q(m.nome),
                                            semEquipamento ? QString() : q(m.equipamento)});
        }
        // Businesses split the zones at the middle: for 9 zones, "Loja" covers 1 to 4 and the
        // other sector 5 to 9. Residences put the last two zones in "Perímetro": for 6 zones, 1 to
        // 4 are inside and 5 to 6 are the perimeter.
        const int meio = nZonas / 2;
        if (comercio) {
            c.setores.push_back(Cliente::Setor{store.nextId(), QStringLiteral("Loja"), 1, meio});
            c.setores.push_back(
                Cliente::Setor{store.nextId(), QStringLiteral("Estoque e escritório"), meio + 1, nZonas});
        } else {
            c.setores.push_back(
                Cliente::Setor{store.nextId(), QStringLiteral("Área interna"), 1, nZonas - 2});
            c.setores.push_back(
                Cliente::Setor{store.nextId(), QStringLiteral("Perímetro"), nZonas - 1, nZonas});
        }

        // The showcase client always has two cameras; any other client has 1 to 4 cameras at even
        // odds.
        if (vitrine || sorte.chance(50)) {
            const int nCameras = vitrine ? 2 : sorte.entre(1, 4);
            for (int k = 0; k < nCameras; ++k) {
                Cliente::Camera cam;
                cam.id = store.nextId();
                cam.local = q(kLocaisCamera[std::size_t(k)]);
                cam.equipamento = sorte.chance(50) ? QStringLiteral("Câmera bullet 2 MP")
                                                   : QStringLiteral("Câmera dome 4 MP");
                // Drawn even when the camera ends up with only an RTSP URL, because the URL embeds
                // the same address.
                const QString ip =
                    QStringLiteral("192.168.%1.%2").arg(sorte.entre(0, 2)).arg(sorte.entre(20, 250));
                if (vitrine ? k == 0 : sorte.chance(50))
                    cam.configuracoes = QStringLiteral("rtsp://%1:554/cam/realmonitor?channel=%2&subtype=0")
                                            .arg(ip)
                                            .arg(k + 1);
                else
                    cam.enderecoIp = ip + QStringLiteral(":554/stream%1").arg(k + 1);
                cam.ativo = sorte.chance(90);
                c.cameras.push_back(cam);
            }
        }
        // The client is moved into the company's list, so c must not be read after this line.
        empresa.clientes.push_back(std::move(c));
    }
}

} // namespace korva::demo
