/*
 * Holds two lists of test rules, canned replies and delays, each matched by upper-cased method and
 * exact path and used up after a set count. respondNext and delayNext append rules. takeReply and
 * takeDelay spend one use of the first live matching rule and drop spent rules, and clear empties
 * both lists.
 */
#include "response_overrides.h"

namespace korva::demo {

void ResponseOverrides::respondNext(const QByteArray& method, const QString& path, int count,
                                    const ApiReply& reply) {
    // A count of zero or less adds nothing. The method is upper-cased here, so lookups must pass
    // it in upper case to match.
    if (count > 0)
        m_replies.append(Rule{method.toUpper(), path, count, reply, 0});
}

void ResponseOverrides::delayNext(const QByteArray& method, const QString& path, int count, int ms) {
    if (count > 0 && ms >= 0)
        m_delays.append(Rule{method.toUpper(), path, count, {}, ms});
}

void ResponseOverrides::clear() {
    m_replies.clear();
    m_delays.clear();
}

ResponseOverrides::Rule* ResponseOverrides::find(QList<Rule>& rules, const QByteArray& method,
                                                 const QString& path) {
    // Earlier rules win, so a second rule for the same route waits until the first is used up.
    for (Rule& rule : rules) {
        if (rule.remaining > 0 && rule.path == path && rule.method == method)
            return &rule;
    }
    return nullptr;
}

std::optional<ApiReply> ResponseOverrides::takeReply(const QByteArray& method, const QString& path) {
    Rule* rule = find(m_replies, method, path);
    if (!rule)
        return std::nullopt;
    // The reply is copied before removeIf, because removing a spent rule destroys the object the
    // pointer refers to.
    const ApiReply reply = rule->reply;
    --rule->remaining;
    m_replies.removeIf([](const Rule& r) { return r.remaining <= 0; });
    return reply;
}

std::optional<int> ResponseOverrides::takeDelay(const QByteArray& method, const QString& path) {
    Rule* rule = find(m_delays, method, path);
    if (!rule)
        return std::nullopt;
    const int ms = rule->ms;
    --rule->remaining;
    m_delays.removeIf([](const Rule& r) { return r.remaining <= 0; });
    return ms;
}

} // namespace korva::demo
