#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <functional>

namespace korva::shift {

// One console's network access: every request it sends is counted by endpoint and time, and the
// answers to occurrence actions (lock, release, hold, conclusion) are handed to `onAnswer`.
class WireCounter : public QNetworkAccessManager {
    Q_OBJECT
public:
    struct Sent {
        qint64 atMs; // on the run's clock
        QString endpoint;
    };
    // id, action ("travar", "liberar", "espera", "resolver"), HTTP status (0: no answer)
    using AnswerHandler = std::function<void(qint64 id, const QString& action, int status)>;

    WireCounter(const QElapsedTimer& runClock, QObject* parent = nullptr);

    void setAnswerHandler(AnswerHandler handler) { m_onAnswer = std::move(handler); }
    const QList<Sent>& sent() const { return m_sent; }

    // "GET /ocorrencias?status=aberta", "POST /ocorrencias/{id}/travar": numbers become {id}, and
    // only the query's status is kept.
    static QString endpointOf(const QByteArray& method, const QUrl& url);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    const QElapsedTimer& m_runClock;
    AnswerHandler m_onAnswer;
    QList<Sent> m_sent;
};

} // namespace korva::shift
