#include "request_log.h"

#include "json_depth.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

namespace korva::demo {

namespace {

const QByteArray kOculto = "***";

// Digests are keyed with a secret of this process, so a low-entropy secret (a 4-digit panel
// password) cannot be found from its digest by trying every value.
const QByteArray& chaveDosResumos() {
    static const QByteArray chave = [] {
        std::array<quint32, 8> words{};
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words));
    }();
    return chave;
}

QByteArray resumo(const QByteArray& valor) {
    return QMessageAuthenticationCode::hash(valor, chaveDosResumos(), QCryptographicHash::Sha256);
}

bool campoSecreto(std::string_view chave) {
    static constexpr std::array<std::string_view, 9> exatos = {
        "senha",       "nova_senha",   "confirmar_senha", "password", "smtp_password",
        "sms_api_key", "access_token", "refresh_token",   "token"};
    // senha_atual and the panel's senha_master, senha_instalador, senha_acesso_remoto, ...
    return chave.substr(0, 6) == "senha_" || std::find(exatos.begin(), exatos.end(), chave) != exatos.end();
}

void guardar(LoggedRequest& r, const QByteArray& nome, const QByteArray& valor) {
    r.secretDigests.append({nome, resumo(valor)});
}

// Hides the secret fields anywhere in the value; true when one was hidden. Null and empty texts
// hide nothing and stay as sent.
bool ocultar(nlohmann::ordered_json& valor, LoggedRequest& r) {
    bool mudou = false;
    if (valor.is_array()) {
        for (auto& item : valor)
            mudou = ocultar(item, r) || mudou;
        return mudou;
    }
    if (!valor.is_object())
        return false;
    for (auto& [chave, item] : valor.items()) {
        if (campoSecreto(chave) && !item.is_null() && item != "") {
            guardar(r, QByteArray::fromStdString(chave),
                    QByteArray::fromStdString(item.is_string() ? item.get<std::string>() : item.dump()));
            item = kOculto.toStdString();
            mudou = true;
        } else {
            mudou = ocultar(item, r) || mudou;
        }
    }
    return mudou;
}

} // namespace

bool LoggedRequest::secretWas(const QByteArray& name, const QByteArray& value) const {
    const QByteArray esperado = resumo(value);
    return std::any_of(secretDigests.cbegin(), secretDigests.cend(),
                       [&](const auto& s) { return s.first == name && s.second == esperado; });
}

LoggedRequest RequestLog::redact(LoggedRequest r) {
    for (auto& [nome, valor] : r.headers) {
        if (valor.isEmpty())
            continue;
        if (nome.compare("Authorization", Qt::CaseInsensitive) == 0) {
            // The scheme stays readable ("Bearer ***").
            const qsizetype espaco = valor.indexOf(' ');
            guardar(r, "Authorization", valor.mid(espaco + 1).trimmed());
            valor = (espaco > 0 ? valor.left(espaco + 1) : QByteArray()) + kOculto;
        } else if (nome.compare("X-Sim-Key", Qt::CaseInsensitive) == 0) {
            guardar(r, "X-Sim-Key", valor);
            valor = kOculto;
        }
    }

    if (!r.query.isEmpty()) {
        QStringList itens = r.query.split(u'&');
        for (QString& item : itens) {
            const qsizetype igual = item.indexOf(u'=');
            const QString chave = item.left(igual);
            if (igual <= 0 || item.size() == igual + 1 || !campoSecreto(chave.toStdString()))
                continue;
            guardar(r, chave.toUtf8(), QByteArray::fromPercentEncoding(item.mid(igual + 1).toUtf8()));
            item = chave + u'=' + QString::fromLatin1(kOculto);
        }
        r.query = itens.join(u'&');
    }

    // Not walked at all when it nests too deep: it is refused, and what it holds is not kept.
    if (!jsonDepthWithin(r.body)) {
        r.body = "(corpo JSON com níveis demais: não registrado)";
        return r;
    }
    // Only a body that names a secret is written again; any other stays byte for byte as sent.
    nlohmann::ordered_json corpo =
        nlohmann::ordered_json::parse(r.body.constBegin(), r.body.constEnd(), nullptr, false);
    if (!corpo.is_discarded() && ocultar(corpo, r))
        r.body =
            QByteArray::fromStdString(corpo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return r;
}

void RequestLog::append(LoggedRequest request) {
    m_entries.append(redact(std::move(request)));
    m_bytes += bytesOf(m_entries.constLast());
    // The newest request stays even when it alone is over the bound.
    while (m_entries.size() > 1 && (m_entries.size() > kMaxEntries || m_bytes > kMaxBytes)) {
        m_bytes -= bytesOf(m_entries.constFirst());
        m_entries.removeFirst();
    }
}

void RequestLog::clear() {
    m_entries.clear();
    m_bytes = 0;
}

qsizetype RequestLog::bytesOf(const LoggedRequest& r) {
    qsizetype bytes = r.method.size() + 2 * (r.path.size() + r.query.size()) + r.body.size();
    for (const auto& [nome, valor] : r.headers)
        bytes += nome.size() + valor.size();
    for (const auto& [nome, valor] : r.secretDigests)
        bytes += nome.size() + valor.size();
    return bytes;
}

} // namespace korva::demo
