/*
 * Gathers memory, descriptor and QObject figures for a process from /proc. Memory comes from the
 * VmRSS and VmHWM lines of the status file, and descriptors from counting the entries of the fd
 * folder. The QObject count comes from two hooks placed in Qt's hook table, which keep a running
 * total. countQObjects installs the hooks and sets the flag that readStats() checks; until then
 * qobjects stays at -1.
 */
#include "process_stats.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>

// Qt's table of hooks for debugging tools: exported by QtCore, declared only in a private header.
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace korva::tools {

namespace {

// The indexes of QHooks::HookIndex (stable since Qt 5.4).
constexpr int kHookDataSize = 1;
constexpr int kAddQObject = 3;
constexpr int kRemoveQObject = 4;

// Running total kept by the hooks. These run on whatever thread creates or destroys a QObject, so
// the total is atomic; relaxed order is enough because only the number itself is ever read.
std::atomic<qint64> g_qobjects{0};
bool g_counting = false;
using Hook = void (*)(QObject*);
Hook g_previousAdd = nullptr;
Hook g_previousRemove = nullptr;

// Passes the call on to the hook that was in the slot before, so a debugging tool installed
// earlier keeps working.
void added(QObject* object) {
    g_qobjects.fetch_add(1, std::memory_order_relaxed);
    if (g_previousAdd)
        g_previousAdd(object);
}

void removed(QObject* object) {
    g_qobjects.fetch_sub(1, std::memory_order_relaxed);
    if (g_previousRemove)
        g_previousRemove(object);
}

ProcessStats readProc(const QString& dir) {
    ProcessStats stats;
    QFile status(dir + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            // Drops the 6-character key (both keys are 6 long) and takes the number before the
            // unit: "VmRSS:\t  204800 kB" gives 204800 / 1024 = 200 MB. An unreadable status file
            // leaves both at 0.
            const auto mb = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:"))
                stats.rssMb = mb();
            else if (line.startsWith("VmHWM:"))
                stats.peakRssMb = mb();
        }
    }
    // Each entry of the fd folder is one open descriptor; an unreadable folder counts as 0.
    stats.openFds = int(QDir(dir + QStringLiteral("/fd"))
                            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                            .size());
    return stats;
}

} // namespace

void countQObjects() {
    // Slot 1 holds the table's length, which must exceed 4 for both hook slots to exist; otherwise
    // counting stays off and qobjects stays -1.
    if (qtHookData[kHookDataSize] <= quintptr(kRemoveQObject))
        return;
    g_previousAdd = reinterpret_cast<Hook>(qtHookData[kAddQObject]);
    g_previousRemove = reinterpret_cast<Hook>(qtHookData[kRemoveQObject]);
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&added);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&removed);
    g_counting = true;
}

ProcessStats readStats() {
    ProcessStats stats = readProc(QStringLiteral("/proc/self"));
    if (g_counting)
        stats.qobjects = g_qobjects.load(std::memory_order_relaxed);
    return stats;
}

ProcessStats readStats(qint64 pid) {
    return readProc(QStringLiteral("/proc/") + QString::number(pid));
}

} // namespace korva::tools
