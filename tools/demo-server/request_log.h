#pragma once

#include "demo_server.h"

#include <QList>

namespace korva::demo {

// The requests tests read back: without secrets, and bounded in count and in bytes (oldest dropped).
class RequestLog {
public:
    static constexpr qsizetype kMaxEntries = 10000;
    // Bodies are at most DemoServer's request cap, so the log stays under this plus one request.
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;

    void append(LoggedRequest request);
    const QList<LoggedRequest>& entries() const { return m_entries; }
    void clear();

    // The request with the value of each secret (Authorization credentials, the test-control key,
    // the query's token, password, token and key fields of a JSON body) replaced by "***" and kept
    // only as a digest.
    static LoggedRequest redact(LoggedRequest request);

private:
    static qsizetype bytesOf(const LoggedRequest& request);

    QList<LoggedRequest> m_entries;
    qsizetype m_bytes = 0;
};

} // namespace korva::demo
