// The centre's queue driven by sequences of events: message order, stale answers, missing keys.
#include "app_state/central_queue.h"

#include <QHash>
#include <QTest>

#include <vector>

using namespace korva;

namespace {

// One step per line:
//   me N                      this console's operator
//   send R                    an open-list request leaves, remembered as R (hsend R: the hold list)
//   open R 7 8@2 9@1          the answer to R: 7 free, 8 held by operator 2, 9 by operator 1
//   hold R 7                  the hold list's answer to R
//   ann 7 | ann -             an "ocorrencia" message with id 7, or without an id
//   lock 7 2 | lock 7 free | lock 7 ?   a lock message: holder 2, null, no holder key
//   done 7 | reopen 7 | onhold 7        concluded, reopened here, put on hold here
//   mine 7 | release 7 | refused 7 | lost 7   our lock granted, given back, refused, release refused
//   ack | ack 7 | prompt 7 | later | moved    acknowledged, prompt shown, "Depois", prompt moved
struct Case {
    // name is passed to each QVERIFY2 as the failure message, so a failed check reports which
    // sequence broke.
    const char* name;
    std::vector<const char*> steps;
    // The last four fields are checked after the final step: siren against sirenWanted(), offer
    // against the id of toOffer(), locks against locksHeld(), and waiting against waiting().
    bool siren;
    qint64 offer; // 0: none (no prompt)
    // Listed in ascending order, because the test sorts locksHeld() before comparing and does not
    // check the queue's own order.
    QList<qint64> locks;
    int waiting;
};

// Builds an open occurrence from a token "id" or "id@operator". For example, "8@2" gives id 8,
// operador_travado_id 2 and name "Operador 2". A bare "8" leaves both lock fields at their
// defaults, so it stands for a free occurrence.
OcorrenciaModel ocorrencia(const QString& token) {
    OcorrenciaModel o;
    const QStringList parts = token.split(u'@');
    // split always returns at least one part, so at(0) exists even for an empty token; toLongLong
    // gives 0 for text that is not a number.
    o.id = parts.at(0).toLongLong();
    o.status = QStringLiteral("aberta");
    if (parts.size() > 1) {
        o.operador_travado_id = parts.at(1).toLongLong();
        o.operador_travado_nome = QStringLiteral("Operador ") + parts.at(1);
    }
    return o;
}

// requests maps a script label (A, B, ...) to the number requestSent() returned. A later "open A"
// therefore answers exactly that request, even if other requests were sent or answered in between,
// which is how the cases build stale answers.
void run(CentralQueue& queue, const char* step, QHash<QString, quint64>& requests) {
    // SkipEmptyParts keeps doubled spaces from producing empty words; words.at(0) assumes every
    // step has at least one word.
    const QStringList words = QString::fromLatin1(step).split(u' ', Qt::SkipEmptyParts);
    const QString& verb = words.at(0);
    // Both lambdas are lazy, so words.at(1) is read only by verbs that carry an id; a bare "ack"
    // or "later" never touches a second word.
    const auto id = [&] { return words.at(1).toLongLong(); };
    // Words from index 2 on are occurrence tokens, so "open A" alone delivers an empty list,
    // meaning nothing is open.
    const auto list = [&] {
        QList<OcorrenciaModel> items;
        for (qsizetype i = 2; i < words.size(); ++i)
            items.append(ocorrencia(words.at(i)));
        return items;
    };
    if (verb == QLatin1String("me")) {
        queue.setOperator(id());
    } else if (verb == QLatin1String("send") || verb == QLatin1String("hsend")) {
        // send and hsend record a request the same way; they differ only in whether the label is
        // later answered with open or with hold.
        requests.insert(words.at(1), queue.requestSent());
    } else if (verb == QLatin1String("open")) {
        // An unknown label makes requests.value return 0, so the answer carries request number 0.
        queue.openListReceived(requests.value(words.at(1)), list());
    } else if (verb == QLatin1String("hold")) {
        queue.holdListReceived(requests.value(words.at(1)), list());
    } else if (verb == QLatin1String("ann")) {
        if (words.at(1) == QLatin1String("-"))
            queue.announced(std::nullopt);
        else
            queue.announced(ocorrencia(words.at(1)));
    } else if (verb == QLatin1String("lock")) {
        // For "?" neither branch below runs, so the message carries a default-constructed Lock,
        // the step list's "no holder key".
        CentralQueue::Lock lock;
        if (words.at(2) == QLatin1String("free")) {
            lock.state = CentralQueue::Lock::State::Free;
        } else if (words.at(2) != QLatin1String("?")) {
            lock.state = CentralQueue::Lock::State::Held;
            lock.holderId = words.at(2).toLongLong();
        }
        queue.lockReceived(id(), lock);
    } else if (verb == QLatin1String("done")) {
        queue.concluded(id());
    } else if (verb == QLatin1String("reopen")) {
        queue.reopened(id());
    } else if (verb == QLatin1String("onhold")) {
        queue.heldHere(id());
    } else if (verb == QLatin1String("mine")) {
        queue.lockedHere(id());
    } else if (verb == QLatin1String("release")) {
        queue.releasedHere(id());
    } else if (verb == QLatin1String("refused")) {
        queue.lockRefused(id());
    } else if (verb == QLatin1String("lost")) {
        queue.lockLost(id());
    } else if (verb == QLatin1String("ack")) {
        // "ack" with no id passes nullopt; "ack 5" names the occurrence acknowledged.
        queue.acknowledged(words.size() > 1 ? std::optional<qint64>(id()) : std::nullopt);
    } else if (verb == QLatin1String("prompt")) {
        queue.promptShown(id());
    } else if (verb == QLatin1String("later")) {
        // true is the "Depois" close that puts the offer off; false is a prompt that moved away.
        queue.promptClosed(true);
    } else if (verb == QLatin1String("moved")) {
        queue.promptClosed(false);
    } else {
        // An unrecognised verb fails the test and names the verb, so a typo in a step table is not
        // silently ignored.
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + verb));
    }
}

} // namespace

class TestCentralQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is read as a timeline. For example, "me 1, send A, lock 7 2, open A 7": A was sent
    // before the lock message arrived, so its "7 free" is older than the lock, and the row expects
    // silence with nothing offered or waiting.
    void sequences() {
        // clang-format off
        const std::vector<Case> cases = {
            // name, steps, siren wanted, offered (0: no prompt), locks held here, waiting
            {"a new occurrence sounds before its list", {"me 1", "ann 7"}, true, 7, {}, 1},
            {"the list asked for before the alert keeps it", {"me 1", "send A", "ann 7", "open A"}, true, 7, {}, 1},
            {"a list asked for after the alert forgets it", {"me 1", "ann 7", "send A", "open A"}, false, 0, {}, 0},
            {"acknowledged: silent across reloads, still offered",
             {"me 1", "send A", "open A 7", "ack", "send B", "open B 7"}, false, 7, {}, 0},
            {"a colleague's lock quiets this console", {"me 1", "send A", "open A 7", "lock 7 2"}, false, 0, {}, 0},
            {"a colleague's lock on the unlisted alert quiets it too", {"me 1", "ann 7", "lock 7 2"}, false, 0, {}, 0},
            {"lock without holder: unknown, the state stays",
             {"me 1", "send A", "open A 7@2", "lock 7 ?"}, false, 0, {}, 0},
            {"lock without holder on a free one does not make it held",
             {"me 1", "send A", "open A 7", "lock 7 ?"}, true, 7, {}, 1},
            {"a stale list after a lock does not undo it", {"me 1", "send A", "lock 7 2", "open A 7"}, false, 0, {}, 0},
            {"a list asked for after the lock is the truth", {"me 1", "lock 7 2", "send A", "open A 7"}, true, 7, {}, 1},
            {"two lock messages: the later one wins over a list asked for between them",
             {"me 1", "send A", "open A 7", "lock 7 2", "send B", "lock 7 free", "open B 7@2"}, true, 7, {}, 1},
            {"back in the queue unheld: acknowledged before, it sounds again",
             {"me 1", "send A", "open A 7", "ack", "lock 7 2", "lock 7 free"}, true, 7, {}, 1},
            {"every open one held: silent, nothing offered", {"me 1", "send A", "open A 7@2 8@3"}, false, 0, {}, 0},
            {"the first free one is offered", {"me 1", "send A", "open A 7@2 8 9"}, true, 8, {}, 2},
            {"Depois: the siren goes on, not offered again",
             {"me 1", "send A", "open A 7", "prompt 7", "later", "send B", "open B 7"}, true, 0, {}, 1},
            {"Depois then a new occurrence: the prompt comes back for it",
             {"me 1", "send A", "open A 7", "prompt 7", "later", "ann 8"}, true, 8, {}, 2},
            {"Depois, then held and let go: offered again",
             {"me 1", "send A", "open A 7", "prompt 7", "later", "lock 7 2", "lock 7 free"}, true, 7, {}, 1},
            {"a prompt that moved puts nothing off", {"me 1", "send A", "open A 7", "prompt 7", "moved"}, true, 7, {}, 1},
            {"a new occurrence after the acknowledgement sounds", {"me 1", "send A", "open A 7", "ack", "ann 8"}, true, 7, {}, 1},
            {"an unlisted alert is acknowledged only when it is the one opened",
             {"me 1", "send A", "open A 5", "ann 9", "ack 5"}, true, 5, {}, 1},
            {"announced again after the acknowledgement sounds again",
             {"me 1", "send A", "open A 7", "ack", "ann 7"}, true, 7, {}, 1},
            {"an announcement without id sounds until the next list", {"me 1", "send A", "open A", "ann -"}, true, 0, {}, 0},
            {"an announcement without id ends with a later list", {"me 1", "ann -", "send A", "open A"}, false, 0, {}, 0},
            {"our lock: held here, silent", {"me 1", "send A", "open A 7", "ack", "mine 7"}, false, 0, {7}, 0},
            {"our lock survives a list asked for before it", {"me 1", "send A", "mine 7", "open A 7"}, false, 0, {7}, 0},
            {"our lock given back: every console sounds again, this one too",
             {"me 1", "send A", "open A 7", "ack", "mine 7", "release 7"}, true, 7, {}, 1},
            {"release after a takeover: the lock is no longer ours",
             {"me 1", "send A", "open A 7", "mine 7", "lock 7 2"}, false, 0, {}, 0},
            {"a takeover seen only in a later list", {"me 1", "mine 7", "send A", "open A 7@2"}, false, 0, {}, 0},
            {"a release refused: not ours any more", {"me 1", "mine 7", "lost 7"}, false, 0, {}, 0},
            {"a hold here gives the lock up and leaves the open list",
             {"me 1", "send A", "open A 7", "mine 7", "onhold 7", "send B", "open B"}, false, 0, {}, 0},
            {"a stale list after a hold does not bring it back",
             {"me 1", "send A", "mine 7", "onhold 7", "open A 7"}, false, 0, {}, 0},
            {"concluded: a list asked for before does not bring it back",
             {"me 1", "send A", "mine 7", "done 7", "open A 7"}, false, 0, {}, 0},
            {"concluded, then reopened here: a later list shows it",
             {"me 1", "done 7", "reopen 7", "send A", "open A 7"}, true, 7, {}, 1},
            {"a lock refused: the next free one is offered",
             {"me 1", "send A", "open A 7 8", "ack 7", "refused 7"}, false, 8, {}, 0},
            {"a lock refused: a list that shows it free sounds but does not offer it again",
             {"me 1", "send A", "open A 7", "ack 7", "refused 7", "send B", "open B 7"}, true, 0, {}, 1},
            {"a lock refused, then let go by the colleague: offered again",
             {"me 1", "send A", "open A 7", "ack 7", "refused 7", "lock 7 free"}, true, 7, {}, 1},
            {"gone from a list asked for before the acknowledgement: still acknowledged when listed again",
             {"me 1", "send A", "open A 7 9", "send B", "ack", "open B 9", "send C", "open C 7 9"}, false, 7, {}, 0},
            {"gone from a list asked for after it: sounds when it comes back",
             {"me 1", "send A", "open A 7 9", "ack", "send B", "open B 9", "send C", "open C 7 9"}, true, 7, {}, 1},
            {"an answer older than the one applied is dropped", {"me 1", "send A", "send B", "open B 7", "open A"}, true, 7, {}, 1},
            {"a stale hold list does not keep a concluded one", {"me 1", "hsend A", "done 9", "hold A 9"}, false, 0, {}, 0},
        };
        // clang-format on
        for (const Case& c : cases) {
            // A fresh queue and request map for every case keep state from leaking between
            // sequences.
            CentralQueue queue;
            QHash<QString, quint64> requests;
            for (const char* step : c.steps)
                run(queue, step, requests);
            const QByteArray name(c.name);
            QVERIFY2(queue.sirenWanted() == c.siren, name);
            const std::optional<OcorrenciaModel> offer = queue.toOffer();
            // No offer is compared as id 0, matching the Case convention.
            QVERIFY2((offer ? offer->id : 0) == c.offer, name);
            QList<qint64> locks = queue.locksHeld();
            std::sort(locks.begin(), locks.end());
            QVERIFY2(locks == c.locks, name);
            QVERIFY2(queue.waiting() == c.waiting, name);
        }
    }

    // The lock message arrives after the request was sent, so it is newer than the list that
    // answers it. Occurrence 7, listed free, is expected to show holder "Ana". Occurrence 8 keeps
    // the holder 3 the list gave it.
    void newerLockFactsShowOnTheList() {
        CentralQueue queue;
        queue.setOperator(1);
        const quint64 request = queue.requestSent();
        // Aggregate order is state, holder id, then holder name.
        queue.lockReceived(7, {CentralQueue::Lock::State::Held, 2, QStringLiteral("Ana")});
        queue.openListReceived(request, {ocorrencia(QStringLiteral("7")), ocorrencia(QStringLiteral("8@3"))});
        QCOMPARE(queue.open().size(), 2);
        QCOMPARE(queue.open().at(0).operador_travado_nome, std::optional<QString>(QStringLiteral("Ana")));
        // Operator 1 is this console, so holders 2 and 3 both count as colleagues.
        QVERIFY(queue.heldByColleague(7));
        QVERIFY(queue.heldByColleague(8));
        QVERIFY(!queue.isFree(7));
    }

    // clear() is expected to drop the announced alert and the siren but keep the lock taken here;
    // only locksGivenBack() empties locksHeld().
    void clearKeepsTheLocksUntilGivenBack() {
        CentralQueue queue;
        queue.setOperator(1);
        queue.lockedHere(7);
        queue.announced(ocorrencia(QStringLiteral("9")));
        queue.clear();
        QVERIFY(!queue.sirenWanted());
        QVERIFY(!queue.alert());
        QCOMPARE(queue.locksHeld(), QList<qint64>{7});
        queue.locksGivenBack();
        QVERIFY(queue.locksHeld().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCentralQueue)
#include "test_central_queue.moc"
