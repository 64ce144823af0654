// Server answers into records: any bytes either decode or fail with the decoder's own error, and a
// list read straight from its bytes gives what the nlohmann path gives (records or error text).
#include "errors.h"
#include "models/api_models.h"
#include "models/json_parse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <class T> void decodeAll(const nlohmann::json& value) {
    try {
        if (value.is_array())
            (void)korva::decodeRecords<T>(value);
        else
            (void)T::fromJson(value);
    } catch (const korva::KorvaError&) {
        // A refusal is the expected answer to a malformed record.
    }
}

template <class T> void sameBothWays(const QByteArray& bytes) {
    QList<T> viaTree;
    QList<T> direct;
    QString treeError;
    QString directError;
    try {
        viaTree = korva::decodeRecords<T>(korva::decodeList(bytes));
    } catch (const korva::KorvaError& e) {
        treeError = e.message();
    }
    try {
        direct = korva::decodeRecordList<T>(bytes);
    } catch (const korva::KorvaError& e) {
        directError = e.message();
    }
    if (treeError != directError || !(viaTree == direct))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<nlohmann::json> value = korva::tryParseJson(bytes);
    try {
        (void)korva::decodeList(bytes);
        (void)korva::decodeMap(bytes);
    } catch (const korva::KorvaError&) {
    }
    using namespace korva;
    sameBothWays<OcorrenciaModel>(bytes);
    sameBothWays<EventoModel>(bytes);
    sameBothWays<ClienteModel>(bytes);
    sameBothWays<ConexaoModel>(bytes);
    sameBothWays<OperadorModel>(bytes);
    sameBothWays<MapaPontoModel>(bytes);
    if (!value)
        return 0;
    decodeAll<OcorrenciaModel>(*value);
    decodeAll<EventoModel>(*value);
    decodeAll<DashboardModel>(*value);
    decodeAll<ClienteModel>(*value);
    decodeAll<ConexaoModel>(*value);
    decodeAll<IpBloqueadoModel>(*value);
    decodeAll<CameraModel>(*value);
    decodeAll<EstatisticasModel>(*value);
    decodeAll<OrdemServicoModel>(*value);
    decodeAll<MapaPontoModel>(*value);
    decodeAll<OperadorModel>(*value);
    decodeAll<ClienteSenhasStatusModel>(*value);
    return 0;
}
