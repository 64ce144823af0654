#pragma once

#include <QObject>

namespace korva {

// One upload or download the operator watches and may stop: the request reports its progress here
// and aborts when cancel() is called. The request then fails with CancelledError.
class Transfer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return m_cancelled; }
    void cancel() {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelRequested();
    }

Q_SIGNALS:
    // Bytes moved so far and the whole size (-1 while unknown).
    void progress(qint64 done, qint64 total);
    void cancelRequested();

private:
    bool m_cancelled = false;
};

} // namespace korva
