#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

namespace korva::demo {

// One HTTP answer of the demo back end.
struct ApiReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers; // further headers, e.g. Content-Disposition

    static ApiReply json(const nlohmann::json& value, int status = 200);
    // JSON text already written (JsonWriter::take()).
    static ApiReply jsonText(QByteArray text, int status = 200);
    static ApiReply bytes(QByteArray body, const QByteArray& contentType);
    // {"ok": true}: the answer of changes whose result the console does not read.
    static ApiReply ok();
    // A refusal: {"detail": text}.
    static ApiReply detail(int status, const QString& text);
    // 422 with a list of {"loc", "msg", "type"} entries.
    static ApiReply validation(const nlohmann::json& errors);

    static QByteArray reasonPhrase(int status);
    // The whole HTTP/1.1 response as it goes on the wire.
    QByteArray toHttp(bool closeConnection) const;
};

} // namespace korva::demo
