/*
 * Builds the demo back end's HTTP replies. The factories fill status, body and content type, and
 * toHttp turns a reply into the full response bytes with the status line, the headers,
 * Content-Length and an optional Connection: close.
 */
#include "api_reply.h"

namespace korva::demo {

ApiReply ApiReply::json(const nlohmann::json& value, int status) {
    ApiReply reply;
    reply.status = status;
    // Header values and bodies echoed back may hold bytes that are not UTF-8.
    reply.body =
        QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return reply;
}

ApiReply ApiReply::jsonText(QByteArray text, int status) {
    ApiReply reply;
    reply.status = status;
    reply.body = std::move(text);
    return reply;
}

// Status stays at the default 200.
ApiReply ApiReply::bytes(QByteArray body, const QByteArray& contentType) {
    ApiReply reply;
    reply.body = std::move(body);
    reply.contentType = contentType;
    return reply;
}

ApiReply ApiReply::ok() {
    return jsonText(QByteArrayLiteral("{\"ok\":true}"));
}

ApiReply ApiReply::detail(int status, const QString& text) {
    return json({{"detail", text.toStdString()}}, status);
}

ApiReply ApiReply::validation(const nlohmann::json& errors) {
    return json({{"detail", errors}}, 422);
}

QByteArray ApiReply::reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // Any code missing from the table still gets a phrase, so the status line is never empty.
        return "Status";
    }
}

QByteArray ApiReply::toHttp(bool closeConnection) const {
    QByteArray out;
    // Room for the body plus a typical header block.
    out.reserve(body.size() + 160);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    // Extra headers go out in insertion order, as given and unchecked.
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    // Counts the body's bytes, not characters.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (closeConnection)
        out += "Connection: close\r\n";
    // The blank line that ends the headers.
    out += "\r\n";
    out += body;
    return out;
}

} // namespace korva::demo
