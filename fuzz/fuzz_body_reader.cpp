// The demo back end's JSON body reader: any body either reads or collects validation errors.
#include "body_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    korva::demo::BodyReader reader(body);
    (void)reader.text("nome");
    (void)reader.nonBlank("login", false);
    (void)reader.integer("cliente_id", false);
    (void)reader.integerInRange("zona", 0, 999, false);
    (void)reader.boolean("ativo", false);
    (void)reader.textOrNull("observacao");
    (void)reader.choice("status", {QStringLiteral("aberta"), QStringLiteral("resolvida")}, false);
    (void)reader.present("permissoes");
    (void)reader.errors().dump();
    return 0;
}
