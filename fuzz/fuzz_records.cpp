// Server answers into records: any bytes either decode or fail with the decoder's own error.
#include "errors.h"
#include "models/api_models.h"
#include "models/json_parse.h"

#include <cstddef>
#include <cstdint>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<nlohmann::json> value = korva::tryParseJson(bytes);
    try {
        (void)korva::decodeList(bytes);
        (void)korva::decodeMap(bytes);
    } catch (const korva::KorvaError&) {
    }
    if (!value)
        return 0;
    using namespace korva;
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
