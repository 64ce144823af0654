/*
 * Feeds made-up panel traffic into Monitoramento on a timer. On each tick one weighted draw per
 * company picks either a Contact ID report from a random client or a status change on a random
 * connection. The weights add up to 100, so each weight is that outcome's chance in percent.
 */
#include "alarm_simulator.h"

#include "contact_id.h"
#include "demo_store.h"
#include "monitoramento.h"
#include "tenant.h"

namespace korva::demo {

namespace {

struct Peso {
    const char* cid; // nullptr: a connection changes state
    int peso;
};
// Sum is 100: 20+20+12+4+4+8+16+4+2+2+2+6.
constexpr Peso kPesos[] = {
    {ContactId::kArme, 20},     {ContactId::kDesarme, 20},     {ContactId::kTeste, 12},
    {ContactId::kFaltaAc, 4},   {ContactId::kRetornoAc, 4},    {ContactId::kRestauroZona, 8},
    {ContactId::kIntrusao, 16}, {ContactId::kPanico, 4},       {ContactId::kIncendio, 2},
    {ContactId::kCoacao, 2},    {ContactId::kBateriaBaixa, 2}, {nullptr, 6},
};

} // namespace

AlarmSimulator::AlarmSimulator(DemoStore& store, Monitoramento& monitoramento, quint64 seed, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_monitoramento(monitoramento)
    , m_sorte(seed + 0x51AA) {
    // start() only starts this timer; tick() can also be called directly.
    connect(&m_timer, &QTimer::timeout, this, &AlarmSimulator::tick);
}

void AlarmSimulator::start(int intervalMs) {
    // A non-positive interval leaves the simulator idle.
    if (intervalMs <= 0)
        return;
    m_timer.start(intervalMs);
}

void AlarmSimulator::tick() {
    int total = 0;
    for (const Peso& p : kPesos)
        total += p.peso;

    for (const auto& tenant : m_store.tenants()) {
        Tenant& t = *tenant;
        // A company without clients gets nothing, not even connection changes.
        if (t.clientes.empty())
            continue;
        int dado = m_sorte.entre(1, total);
        const Peso* escolhido = &kPesos[0];
        for (const Peso& p : kPesos) {
            escolhido = &p;
            // Subtracts weights until the draw is used up. Example: 45 → 25 (arming) → 5
            // (disarming) → -7, which stops at the test report.
            if ((dado -= p.peso) <= 0)
                break;
        }

        if (!escolhido->cid) {
            if (t.conexoes.empty())
                continue;
            Conexao& c = t.conexoes[std::size_t(m_sorte.entre(0, int(t.conexoes.size()) - 1))];
            // Moves through online → sem_sinal → offline → online; any other status is left as it
            // is.
            if (c.status == u"online")
                m_monitoramento.mudarStatusConexao(t, c, QStringLiteral("sem_sinal"));
            else if (c.status == u"sem_sinal")
                m_monitoramento.mudarStatusConexao(t, c, QStringLiteral("offline"));
            else if (c.status == u"offline")
                m_monitoramento.mudarStatusConexao(t, c, QStringLiteral("online"));
            continue;
        }

        Cliente& cliente = t.clientes[std::size_t(m_sorte.entre(0, int(t.clientes.size()) - 1))];
        const QString cid = QLatin1String(escolhido->cid);
        const ContactId::Codigo* codigo = ContactId::procurar(cid);
        int zona = 0;
        // Codes tied to a zone draw one of the client's real zone numbers; arming and disarming
        // draw from 1 to the user count (at least 1); all other codes send 0.
        if (codigo && codigo->porZona && !cliente.zonas.empty())
            zona = cliente.zonas[std::size_t(m_sorte.entre(0, int(cliente.zonas.size()) - 1))].numero;
        else if (cid == QLatin1String(ContactId::kArme) || cid == QLatin1String(ContactId::kDesarme))
            zona = m_sorte.entre(1, qMax(1, int(cliente.usuarios.size())));
        m_monitoramento.receberEvento(t, cliente, cid, zona);
    }
}

} // namespace korva::demo
