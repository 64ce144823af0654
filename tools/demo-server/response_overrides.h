#pragma once

#include "api_reply.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korva::demo {

// Test rules for the next matching requests: a canned answer instead of the normal one, or a delay.
// Rules match by method and path (without query) and are used up in the order they were added.
class ResponseOverrides {
public:
    void respondNext(const QByteArray& method, const QString& path, int count, const ApiReply& reply);
    void delayNext(const QByteArray& method, const QString& path, int count, int ms);
    // Forgets every prepared reply and delay.
    void clear();

    std::optional<ApiReply> takeReply(const QByteArray& method, const QString& path);
    std::optional<int> takeDelay(const QByteArray& method, const QString& path);

private:
    struct Rule {
        QByteArray method;
        QString path;
        int remaining = 0;
        ApiReply reply;
        int ms = 0;
    };
    static Rule* find(QList<Rule>& rules, const QByteArray& method, const QString& path);

    QList<Rule> m_replies;
    QList<Rule> m_delays;
};

} // namespace korva::demo
