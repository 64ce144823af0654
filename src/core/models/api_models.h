#pragma once

#include "config/operador_permissoes.h"
#include "errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

// The records the console exchanges with the back end. Each is an immutable value built by its
// fromJson: members carry the JSON key names, optional values are std::optional, defaults are
// filled in, timestamps stay the texts the server sent. Every decoding failure throws DecodeError.

namespace korva {

// Response bodies. decodeList gives the top-level array, or an empty array for any other JSON
// value; decodeMap requires an object. Text that is not JSON throws DecodeError.
nlohmann::json decodeList(const QByteArray& text);
nlohmann::json decodeList(const QString& text);
nlohmann::json decodeMap(const QByteArray& text);
nlohmann::json decodeMap(const QString& text);

// A server timestamp (ISO 8601; without a zone it is local time) in local time, or an invalid
// QDateTime when the text cannot be parsed.
QDateTime parseTimestamp(const QString& text);

// Applies T::fromJson to every element in order; a non-object element fails the whole list.
template <class T> QList<T> decodeRecords(const nlohmann::json& array) {
    if (!array.is_array())
        throw DecodeError(QString::fromUtf8(T::kRecordName) + QStringLiteral(": esperado lista"));
    QList<T> records;
    records.reserve(qsizetype(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array[i].is_object()) {
            throw DecodeError(QString::fromUtf8(T::kRecordName) + u'[' + QString::number(i) +
                              QStringLiteral("]: esperado objeto"));
        }
        records.append(T::fromJson(array[i]));
    }
    return records;
}

// The records of a response body read straight from its bytes: the same records and the same errors
// as decodeRecords<T>(decodeList(text)), without building nlohmann values in between (the big lists
// decode several times faster). Instantiated for every record type below.
template <class T> QList<T> decodeRecordList(QByteArrayView text);

// A geographic point, taken as given (no clamping or wrapping).
struct LatLng {
    double latitude = 0.0;
    double longitude = 0.0;

    // A NaN coordinate is never equal.
    bool operator==(const LatLng&) const = default;
    // "LatLng(lat: 1.5, lng: -48.0)"
    QString toString() const;
};

// Sum of the coordinates' hashes, with -0.0 hashed as 0.0 so that it agrees with equality.
size_t qHash(const LatLng& point, size_t seed = 0) noexcept;

struct OcorrenciaModel {
    static constexpr char kRecordName[] = "OcorrenciaModel";
    // Ages are clamped to ten days.
    static constexpr int kIdadeMaximaSegundos = 864000;

    qint64 id = 0;
    std::optional<qint64> cliente_id{};
    std::optional<QString> cliente_nome{};
    QString codigo_conta{};
    QString fabricante{};
    QString tipo{};
    QString status{};                         // "aberta", "espera", "resolvida"
    QString nivel = QStringLiteral("normal"); // or "atencao"
    QStringList setores{};
    std::optional<QString> observacao_operador{};
    std::optional<QString> criado_em{};
    std::optional<QString> em_espera_ate{};
    qint64 prioridade = 0;
    std::optional<qint64> operador_travado_id{};
    std::optional<QString> operador_travado_nome{};

    static OcorrenciaModel fromJson(const nlohmann::json& json);

    // Whole seconds since criado_em, 0..864000; 0 when missing, unparseable or in the future.
    int idadeSegundos(const QDateTime& now = QDateTime::currentDateTime()) const;

    bool operator==(const OcorrenciaModel&) const = default;
};

struct EventoModel {
    static constexpr char kRecordName[] = "EventoModel";

    std::optional<QString> cliente_nome{};
    QString codigo_conta{};
    std::optional<QString> timestamp{};
    QString codigo_cid{};
    QString descricao{};
    QString zona{};

    static EventoModel fromJson(const nlohmann::json& json);

    bool operator==(const EventoModel&) const = default;
};

struct DashboardModel {
    static constexpr char kRecordName[] = "DashboardModel";

    qint64 pendentes = 0;
    qint64 em_espera = 0;
    qint64 online = 0;
    qint64 offline = 0;
    qint64 armadas = 0;
    std::optional<double> tma_segundos_hoje{};
    // Seconds an open occurrence may wait before it is marked; also the mark without a dashboard.
    static constexpr qint64 kSlaPadraoSegundos = 120;
    qint64 sla_segundos_atencao = kSlaPadraoSegundos;

    static DashboardModel fromJson(const nlohmann::json& json);

    // "—" when absent, "42s" under a minute, else "1m 15s".
    QString tmaFormatado() const;

    bool operator==(const DashboardModel&) const = default;
};

struct ClienteModel {
    static constexpr char kRecordName[] = "ClienteModel";

    qint64 id = 0;
    QString codigo_conta{};
    QString nome{};
    QString fabricante{};
    std::optional<QString> status_alarme{};
    std::optional<QString> telefones{};
    std::optional<QString> cidade{};
    std::optional<QString> observacoes{};
    std::optional<QString> endereco{};
    QString particao = QStringLiteral("1");
    // Coordinates are text in this record.
    std::optional<QString> latitude{};
    std::optional<QString> longitude{};
    std::optional<QString> palavra_chave{};
    bool flag_manutencao = false;
    bool flag_viagem = false;
    bool flag_ronda = false;
    bool suprimir_desconexao = false;

    static ClienteModel fromJson(const nlohmann::json& json);

    bool operator==(const ClienteModel&) const = default;
};

struct ConexaoModel {
    static constexpr char kRecordName[] = "ConexaoModel";

    qint64 id = 0; // 0: no TCP registration record
    std::optional<qint64> cliente_id{};
    std::optional<QString> cliente_nome{};
    QString ip{};
    QString fabricante{};
    QString status{}; // "online", "bloqueado"
    std::optional<QString> codigo_conta_detectada{};
    std::optional<QString> mac_detectado{};
    qint64 porta_local = 0;
    std::optional<QString> conectado_em{};
    std::optional<QString> ultimo_keepalive{};
    std::optional<QString> meio{};

    static ConexaoModel fromJson(const nlohmann::json& json);

    bool temRegistroTcp() const { return id > 0 && !ip.isEmpty(); }
    bool online() const { return status == QStringLiteral("online"); }
    bool bloqueado() const { return status == QStringLiteral("bloqueado"); }

    bool operator==(const ConexaoModel&) const = default;
};

struct IpBloqueadoModel {
    static constexpr char kRecordName[] = "IpBloqueadoModel";

    QString ip{};
    std::optional<QString> mac{};
    QString fabricante{};
    std::optional<QString> codigo_conta{};
    std::optional<QString> motivo{};

    static IpBloqueadoModel fromJson(const nlohmann::json& json);

    bool operator==(const IpBloqueadoModel&) const = default;
};

struct CameraModel {
    static constexpr char kRecordName[] = "CameraModel";

    qint64 id = 0;
    QString local{};
    QString equipamento{};
    std::optional<QString> endereco_ip{};
    std::optional<QString> stream_url{};
    bool ativo = true;

    static CameraModel fromJson(const nlohmann::json& json);

    bool operator==(const CameraModel&) const = default;
};

struct EstatisticasModel {
    static constexpr char kRecordName[] = "EstatisticasModel";

    // One JSON object per day ({dia, eventos, ocorrencias}), in the order the server sent them.
    nlohmann::json eventos_por_dia = nlohmann::json::array();
    qint64 ocorrencias_abertas = 0;
    qint64 ocorrencias_espera = 0;
    qint64 ocorrencias_resolvidas_hoje = 0;

    static EstatisticasModel fromJson(const nlohmann::json& json);

    std::size_t diaCount() const { return eventos_por_dia.size(); }
    // The day at `index`; throws DecodeError when that element is not an object.
    const nlohmann::json& dia(std::size_t index) const;

    bool operator==(const EstatisticasModel&) const = default;
};

struct OrdemServicoModel {
    static constexpr char kRecordName[] = "OrdemServicoModel";

    qint64 id = 0;
    std::optional<QString> cliente_nome{};
    std::optional<QString> motivo{};
    std::optional<QString> problema{};
    QString prioridade = QStringLiteral("media"); // "baixa", "media", "alta"
    std::optional<QString> tecnico{};
    QString status = QStringLiteral("aberta"); // "aberta", "em_andamento", "concluida", "cancelada"
    std::optional<QString> observacoes{};
    std::optional<QString> data_agendada{};
    std::optional<QString> criado_em{};
    std::optional<QString> atualizado_em{};

    static OrdemServicoModel fromJson(const nlohmann::json& json);

    bool operator==(const OrdemServicoModel&) const = default;
};

struct MapaPontoModel {
    static constexpr char kRecordName[] = "MapaPontoModel";

    qint64 id = 0;
    QString nome{};
    QString codigo_conta{};
    double latitude = 0.0;
    double longitude = 0.0;
    bool armado = false;
    bool em_alarme = false;
    std::optional<QString> cidade{};

    static MapaPontoModel fromJson(const nlohmann::json& json);

    LatLng posicao() const { return {latitude, longitude}; }

    bool operator==(const MapaPontoModel&) const = default;
};

struct OperadorModel {
    static constexpr char kRecordName[] = "OperadorModel";

    qint64 id = 0;
    QString login{};
    QString nome{};
    bool admin = false;
    bool ativo = true;
    std::optional<qint64> empresa_id{}; // company of the current session
    std::optional<QString> empresa_slug{};
    std::optional<qint64> empresa_home_id{}; // the operator's own company
    std::optional<QString> empresa_home_slug{};
    bool super_admin = false;
    // Every module allowed when the server sent none.
    OperadorPermissoes::Set permissoes = OperadorPermissoes::defaults();

    static OperadorModel fromJson(const nlohmann::json& json);

    // Administrators open every module; a key the set does not know is allowed.
    bool canAccess(const QString& key) const;
    // A platform super administrator working in a company other than their own.
    bool emOutraEmpresa() const {
        return super_admin && empresa_id && empresa_home_id && *empresa_id != *empresa_home_id;
    }

    bool operator==(const OperadorModel&) const = default;
};

struct ClienteSenhasStatusModel {
    static constexpr char kRecordName[] = "ClienteSenhasStatusModel";

    bool ok = false;
    QString erro{};
    bool tem_acesso_remoto = false;
    bool tem_senha_operacao = false;
    bool tem_master = false;
    bool tem_instalador = false;
    bool online = false;
    bool comando_remoto_disponivel = false;

    static ClienteSenhasStatusModel fromJson(const nlohmann::json& json);

    bool operator==(const ClienteSenhasStatusModel&) const = default;
};

} // namespace korva
