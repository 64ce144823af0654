/*
 * Decodes API JSON into the console's record structs and formats a few derived values. Each record
 * has one templated read(record, reader) that names its fields once. fromJson runs that function
 * with JsonRead over an nlohmann value, and decodeRecordList runs the same function with DomRead
 * over a simdjson DOM array, so both paths handle a record's fields the same way. The check calls
 * hand a field name and kind to the reader but store nothing in the record. Explicit
 * instantiations at the end provide decodeRecordList for every record type.
 */
#include "models/api_models.h"

#include "models/dom_read.h"
#include "models/json_dom.h"
#include "models/json_parse.h"
#include "models/json_read.h"
#include "platform/allocator.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

using Kind = JsonRead::Kind;

// Shortest round-trip form, with ".0" on integral values and exponents from 1e21 and below 1e-6,
// the way doubles read in logs and in the map's debug output.
QString doubleText(double value) {
    // NaN and the infinities are spelled out, because the number formatting below has no form for
    // them.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(value);
    // Zero is excluded so 0.0 takes the fixed branch and reads "0.0" instead of "0e+00".
    if (magnitude != 0.0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
        // Qt pads the exponent to at least two digits, as in "1.5e-07".
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        // "1.5e-07" -> "1.5e-7"
        const qsizetype e = text.indexOf(u'e');
        // Index of the first exponent digit, after the 'e' and its sign: in "1.5e-07" e is 3 and
        // digits is 5.
        qsizetype digits = e + 2;
        // Leading zeros of the exponent are removed, but the last character always stays, so one
        // digit is left.
        while (digits < text.size() - 1 && text.at(digits) == u'0')
            text.remove(digits, 1);
        return text;
    }
    // 'f' with FloatingPointShortest gives the fewest digits that read back as the same double.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Restores the sign if the formatted text has lost it, so -0.0 reads "-0.0".
    if (std::signbit(value) && !text.startsWith(u'-'))
        text.prepend(u'-');
    // An integral value gets a decimal part: 3 becomes "3.0".
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

nlohmann::json decodeList(const QByteArray& text) {
    nlohmann::json value = parseJson(text);
    // A body that is not an array gives an empty list rather than an error, unlike decodeMap.
    if (!value.is_array())
        return nlohmann::json::array();
    return value;
}

nlohmann::json decodeList(const QString& text) {
    return decodeList(text.toUtf8());
}

nlohmann::json decodeMap(const QByteArray& text) {
    nlohmann::json value = parseJson(text);
    // A map is required: any other top-level JSON value is a DecodeError.
    if (!value.is_object())
        throw DecodeError(QStringLiteral("Resposta do servidor: esperado objeto JSON"));
    return value;
}

nlohmann::json decodeMap(const QString& text) {
    return decodeMap(text.toUtf8());
}

namespace {

// Starts from a default-constructed record, so any field that read() does not assign keeps its
// member default.
template <class T, class Reader> T decodeWith(const Reader& reader) {
    T record;
    read(record, reader);
    return record;
}

} // namespace

QDateTime parseTimestamp(const QString& text) {
    // An invalid text gives a null QDateTime; a valid one is returned in local time.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return {};
    return parsed.toLocalTime();
}

QString LatLng::toString() const {
    // doubleText keeps the ".0": a point at latitude -23.5 and longitude -46 reads "LatLng(lat:
    // -23.5, lng: -46.0)".
    return QStringLiteral("LatLng(lat: ") + doubleText(latitude) + QStringLiteral(", lng: ") +
           doubleText(longitude) + u')';
}

size_t qHash(const LatLng& point, size_t seed) noexcept {
    // +0.0 and -0.0 are equal, so they must hash alike.
    const double lat = point.latitude == 0.0 ? 0.0 : point.latitude;
    const double lng = point.longitude == 0.0 ? 0.0 : point.longitude;
    // The two coordinate hashes are combined by addition, each seeded alike.
    return ::qHash(lat, seed) + ::qHash(lng, seed);
}

// nivel defaults to "normal" and prioridade to 0; travado_em is only checked.
template <class Reader> void read(OcorrenciaModel& m, const Reader& r) {
    m.id = r.requiredInt("id");
    m.cliente_id = r.optionalInt("cliente_id");
    m.cliente_nome = r.optionalString("cliente_nome");
    m.codigo_conta = r.stringOr("codigo_conta", {});
    m.fabricante = r.stringOr("fabricante", {});
    m.tipo = r.stringOr("tipo", {});
    m.status = r.stringOr("status", {});
    m.nivel = r.stringOr("nivel", QStringLiteral("normal"));
    m.setores = r.textsOr("setores"); // sector numbers arrive as numbers or texts
    m.observacao_operador = r.optionalString("observacao_operador");
    m.criado_em = r.optionalString("criado_em");
    m.em_espera_ate = r.optionalString("em_espera_ate");
    m.prioridade = r.intOr("prioridade", 0);
    m.operador_travado_id = r.optionalInt("operador_travado_id");
    m.operador_travado_nome = r.optionalString("operador_travado_nome");
    r.check("travado_em", Kind::String);
}

OcorrenciaModel OcorrenciaModel::fromJson(const nlohmann::json& json) {
    return decodeWith<OcorrenciaModel>(JsonRead(json, kRecordName));
}

// A missing, empty or unparsable criado_em gives 0.
int OcorrenciaModel::idadeSegundos(const QDateTime& now) const {
    if (!criado_em || criado_em->isEmpty())
        return 0;
    // Compared as instants: no conversion to local time (costly, and lists compute this per row).
    const QDateTime criado = QDateTime::fromString(*criado_em, Qt::ISODateWithMs);
    if (!criado.isValid())
        return 0;
    // Truncated toward zero, as secsTo does.
    const qint64 age = (now.toMSecsSinceEpoch() - criado.toMSecsSinceEpoch()) / 1000;
    // A criado_em in the future clamps to 0. The upper bound keeps the result within
    // kIdadeMaximaSegundos, so the cast to int cannot overflow.
    return int(std::clamp<qint64>(age, 0, kIdadeMaximaSegundos));
}

// id is checked but not stored in the record.
template <class Reader> void read(EventoModel& m, const Reader& r) {
    r.check("id", Kind::Int, true);
    m.cliente_nome = r.optionalString("cliente_nome");
    m.codigo_conta = r.stringOr("codigo_conta", {});
    m.timestamp = r.optionalString("timestamp");
    m.codigo_cid = r.stringOr("codigo_cid", {});
    m.descricao = r.stringOr("descricao", {});
    m.zona = r.stringOr("zona", {});
    r.check("fabricante", Kind::String);
}

EventoModel EventoModel::fromJson(const nlohmann::json& json) {
    return decodeWith<EventoModel>(JsonRead(json, kRecordName));
}

// Counters default to 0, and the SLA threshold defaults to kSlaPadraoSegundos when absent.
template <class Reader> void read(DashboardModel& m, const Reader& r) {
    m.pendentes = r.intOr("pendentes", 0);
    m.em_espera = r.intOr("em_espera", 0);
    m.online = r.intOr("online", 0);
    m.offline = r.intOr("offline", 0);
    m.armadas = r.intOr("armadas", 0);
    m.tma_segundos_hoje = r.optionalNum("tma_segundos_hoje");
    m.sla_segundos_atencao = r.intOr("sla_segundos_atencao", DashboardModel::kSlaPadraoSegundos);
    r.check("eventos_hoje", Kind::Int);
    r.check("ocorrencias_hoje", Kind::Int);
}

DashboardModel DashboardModel::fromJson(const nlohmann::json& json) {
    return decodeWith<DashboardModel>(JsonRead(json, kRecordName));
}

// 125.4 gives minutes 2 and a remainder of 5.4, which reads "2m 05s"; 42 reads "42s".
QString DashboardModel::tmaFormatado() const {
    // A missing average reads as a dash.
    if (!tma_segundos_hoje)
        return QStringLiteral("—");
    const double x = *tma_segundos_hoje;
    const double minutes = std::floor(x / 60.0);
    // fmod keeps the sign of x. For a negative x the remainder is moved into [0, 60), so minutes *
    // 60 + rest still equals x.
    double rest = std::fmod(x, 60.0);
    if (rest < 0)
        rest += 60.0;
    // Minutes and seconds are rounded separately, so 59.6 reads "60s" (and 119.6 "1m 60s").
    const int seconds = int(std::round(rest));
    // Seconds are padded to two digits only when minutes are shown.
    if (minutes > 0) {
        return QString::number(minutes, 'f', 0) + QStringLiteral("m ") +
               QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')) + u's';
    }
    return QString::number(seconds) + u's';
}

// particao defaults to "1". Coordinates are kept as optional strings here, unlike MapaPontoModel,
// which reads them as numbers.
template <class Reader> void read(ClienteModel& m, const Reader& r) {
    m.id = r.requiredInt("id");
    m.codigo_conta = r.stringOr("codigo_conta", {});
    m.nome = r.stringOr("nome", {});
    m.fabricante = r.stringOr("fabricante", {});
    m.status_alarme = r.optionalString("status_alarme");
    m.telefones = r.optionalString("telefones");
    m.cidade = r.optionalString("cidade");
    m.observacoes = r.optionalString("observacoes");
    m.endereco = r.optionalString("endereco");
    m.particao = r.stringOr("particao", QStringLiteral("1"));
    m.latitude = r.optionalString("latitude");
    m.longitude = r.optionalString("longitude");
    m.palavra_chave = r.optionalString("palavra_chave");
    m.flag_manutencao = r.boolOr("flag_manutencao", false);
    m.flag_viagem = r.boolOr("flag_viagem", false);
    m.flag_ronda = r.boolOr("flag_ronda", false);
    m.suprimir_desconexao = r.boolOr("suprimir_desconexao", false);
    r.check("ativo", Kind::Bool);
    r.check("mac", Kind::String);
    r.check("ip_referencia", Kind::String);
    r.check("numero", Kind::String);
    r.check("empresa", Kind::String);
    r.check("bairro", Kind::String);
    r.check("cep", Kind::String);
    r.check("flags_label", Kind::String);
}

ClienteModel ClienteModel::fromJson(const nlohmann::json& json) {
    return decodeWith<ClienteModel>(JsonRead(json, kRecordName));
}

// Unlike the other records, a missing id becomes 0 here instead of going through requiredInt.
template <class Reader> void read(ConexaoModel& m, const Reader& r) {
    m.id = r.intOr("id", 0);
    m.cliente_id = r.optionalInt("cliente_id");
    m.cliente_nome = r.optionalString("cliente_nome");
    m.ip = r.stringOr("ip", {});
    m.fabricante = r.stringOr("fabricante", {});
    m.status = r.stringOr("status", {});
    m.codigo_conta_detectada = r.optionalString("codigo_conta_detectada");
    m.mac_detectado = r.optionalString("mac_detectado");
    m.porta_local = r.intOr("porta_local", 0);
    m.conectado_em = r.optionalString("conectado_em");
    m.ultimo_keepalive = r.optionalString("ultimo_keepalive");
    m.meio = r.optionalString("meio");
}

ConexaoModel ConexaoModel::fromJson(const nlohmann::json& json) {
    return decodeWith<ConexaoModel>(JsonRead(json, kRecordName));
}

template <class Reader> void read(IpBloqueadoModel& m, const Reader& r) {
    r.check("id", Kind::Int, true);
    m.ip = r.stringOr("ip", {});
    m.mac = r.optionalString("mac");
    m.fabricante = r.stringOr("fabricante", {});
    m.codigo_conta = r.optionalString("codigo_conta");
    m.motivo = r.optionalString("motivo");
    r.check("criado_em", Kind::String);
}

IpBloqueadoModel IpBloqueadoModel::fromJson(const nlohmann::json& json) {
    return decodeWith<IpBloqueadoModel>(JsonRead(json, kRecordName));
}

// ativo defaults to true when absent; cliente_id is only checked.
template <class Reader> void read(CameraModel& m, const Reader& r) {
    m.id = r.requiredInt("id");
    r.check("cliente_id", Kind::Int, true);
    m.local = r.stringOr("local", {});
    m.equipamento = r.stringOr("equipamento", {});
    m.endereco_ip = r.optionalString("endereco_ip");
    m.stream_url = r.optionalString("stream_url");
    m.ativo = r.boolOr("ativo", true);
}

CameraModel CameraModel::fromJson(const nlohmann::json& json) {
    return decodeWith<CameraModel>(JsonRead(json, kRecordName));
}

// eventos_por_dia is kept as raw JSON, and each element's shape is checked only when dia() reads
// it.
template <class Reader> void read(EstatisticasModel& m, const Reader& r) {
    m.eventos_por_dia = r.listOr("eventos_por_dia");
    m.ocorrencias_abertas = r.intOr("ocorrencias_abertas", 0);
    m.ocorrencias_espera = r.intOr("ocorrencias_espera", 0);
    m.ocorrencias_resolvidas_hoje = r.intOr("ocorrencias_resolvidas_hoje", 0);
}

EstatisticasModel EstatisticasModel::fromJson(const nlohmann::json& json) {
    return decodeWith<EstatisticasModel>(JsonRead(json, kRecordName));
}

// at() throws for an index past the end. An element that is not an object is a DecodeError, such
// as "…eventos_por_dia[2]: esperado objeto".
const nlohmann::json& EstatisticasModel::dia(std::size_t index) const {
    const nlohmann::json& element = eventos_por_dia.at(index);
    if (!element.is_object()) {
        throw DecodeError(QString::fromUtf8(kRecordName) + QStringLiteral(".eventos_por_dia[") +
                          QString::number(index) + QStringLiteral("]: esperado objeto"));
    }
    return element;
}

// prioridade defaults to "media" and status to "aberta".
template <class Reader> void read(OrdemServicoModel& m, const Reader& r) {
    m.id = r.requiredInt("id");
    m.cliente_nome = r.optionalString("cliente_nome");
    m.motivo = r.optionalString("motivo");
    m.problema = r.optionalString("problema");
    m.prioridade = r.stringOr("prioridade", QStringLiteral("media"));
    m.tecnico = r.optionalString("tecnico");
    m.status = r.stringOr("status", QStringLiteral("aberta"));
    m.observacoes = r.optionalString("observacoes");
    m.data_agendada = r.optionalString("data_agendada");
    m.criado_em = r.optionalString("criado_em");
    m.atualizado_em = r.optionalString("atualizado_em");
    r.check("cliente_id", Kind::Int);
}

OrdemServicoModel OrdemServicoModel::fromJson(const nlohmann::json& json) {
    return decodeWith<OrdemServicoModel>(JsonRead(json, kRecordName));
}

// Coordinates are read with requiredNum here, not as optional text as in ClienteModel.
template <class Reader> void read(MapaPontoModel& m, const Reader& r) {
    m.id = r.requiredInt("id");
    m.nome = r.stringOr("nome", {});
    m.codigo_conta = r.stringOr("codigo_conta", {});
    m.latitude = r.requiredNum("latitude");
    m.longitude = r.requiredNum("longitude");
    m.armado = r.boolOr("armado", false);
    m.em_alarme = r.boolOr("em_alarme", false);
    m.cidade = r.optionalString("cidade");
}

MapaPontoModel MapaPontoModel::fromJson(const nlohmann::json& json) {
    return decodeWith<MapaPontoModel>(JsonRead(json, kRecordName));
}

template <class Reader> void read(OperadorModel& m, const Reader& r) {
    m.id = r.requiredInt("id");
    m.login = r.requiredString("login");
    m.nome = r.requiredString("nome");
    m.admin = r.boolOr("admin", false);
    m.ativo = r.boolOr("ativo", true);
    m.empresa_id = r.optionalInt("empresa_id");
    m.empresa_slug = r.optionalString("empresa_slug");
    m.empresa_home_id = r.optionalInt("empresa_home_id");
    m.empresa_home_slug = r.optionalString("empresa_home_slug");
    m.super_admin = r.boolOr("super_admin", false);
    // An absent permissoes becomes null, which OperadorPermissoes::fromJson turns into every
    // module allowed.
    m.permissoes = OperadorPermissoes::fromJson(r.optionalObject("permissoes").value_or(nullptr));
    r.check("nivel", Kind::String);
}

OperadorModel OperadorModel::fromJson(const nlohmann::json& json) {
    return decodeWith<OperadorModel>(JsonRead(json, kRecordName));
}

// An admin passes every check. For anyone else, a key missing from the set is allowed.
bool OperadorModel::canAccess(const QString& key) const {
    if (admin)
        return true;
    return permissoes.value(key).value_or(true);
}

// Every flag defaults to false, so an empty object reads as a failed answer with nothing
// available.
template <class Reader> void read(ClienteSenhasStatusModel& m, const Reader& r) {
    m.ok = r.boolOr("ok", false);
    m.erro = r.stringOr("erro", {});
    m.tem_acesso_remoto = r.boolOr("tem_acesso_remoto", false);
    m.tem_senha_operacao = r.boolOr("tem_senha_operacao", false);
    m.tem_master = r.boolOr("tem_master", false);
    m.tem_instalador = r.boolOr("tem_instalador", false);
    m.online = r.boolOr("online", false);
    m.comando_remoto_disponivel = r.boolOr("comando_remoto_disponivel", false);
    r.check("fabricante", Kind::String);
}

ClienteSenhasStatusModel ClienteSenhasStatusModel::fromJson(const nlohmann::json& json) {
    return decodeWith<ClienteSenhasStatusModel>(JsonRead(json, kRecordName));
}

// The DOM counterpart of a list of fromJson calls. It runs the same read() templates through
// DomRead over simdjson.
template <class T> QList<T> decodeRecordList(QByteArrayView text) {
    const DomParse parsed(text);
    simdjson::dom::array array;
    // A root that is not an array gives an empty list, as decodeList does.
    if (parsed.root().get_array().get(array) != simdjson::SUCCESS)
        return {};
    QList<T> records;
    // Reserving the exact element count means emplace_back never reallocates, which is what lets
    // each record be filled in place.
    records.reserve(qsizetype(array.size()));
    // The whole reserved capacity is handed to prefaultForWrite before any record is written into
    // it.
    prefaultForWrite(records.data(), std::size_t(records.capacity()) * sizeof(T));
    // One Hints object serves every element of the list, passed by pointer to each DomRead.
    DomRead::Hints hints;
    std::size_t index = 0;
    for (const simdjson::dom::element element : array) {
        // A non-object element aborts the whole list with its index, as "<record>[3]: esperado
        // objeto".
        if (element.type() != simdjson::dom::element_type::OBJECT) {
            throw DecodeError(QString::fromUtf8(T::kRecordName) + u'[' + QString::number(index) +
                              QStringLiteral("]: esperado objeto"));
        }
        // Filled where it stays: no record is moved.
        read(records.emplace_back(), DomRead(element, T::kRecordName, &hints));
        ++index;
    }
    return records;
}

// These explicit instantiations are the only decodeRecordList types provided, one for each record
// read() handles here.
template QList<OcorrenciaModel> decodeRecordList<OcorrenciaModel>(QByteArrayView text);
template QList<EventoModel> decodeRecordList<EventoModel>(QByteArrayView text);
template QList<DashboardModel> decodeRecordList<DashboardModel>(QByteArrayView text);
template QList<ClienteModel> decodeRecordList<ClienteModel>(QByteArrayView text);
template QList<ConexaoModel> decodeRecordList<ConexaoModel>(QByteArrayView text);
template QList<IpBloqueadoModel> decodeRecordList<IpBloqueadoModel>(QByteArrayView text);
template QList<CameraModel> decodeRecordList<CameraModel>(QByteArrayView text);
template QList<EstatisticasModel> decodeRecordList<EstatisticasModel>(QByteArrayView text);
template QList<OrdemServicoModel> decodeRecordList<OrdemServicoModel>(QByteArrayView text);
template QList<MapaPontoModel> decodeRecordList<MapaPontoModel>(QByteArrayView text);
template QList<OperadorModel> decodeRecordList<OperadorModel>(QByteArrayView text);
template QList<ClienteSenhasStatusModel> decodeRecordList<ClienteSenhasStatusModel>(QByteArrayView text);

} // namespace korva
