// Times one run through the real main window (not the batch path): the window is
// shown on whatever platform Qt uses (xcb under Xvfb for the benchmark), the two
// folders are selected, and the sync button is clicked as a user would. Prints the
// run's wall time, the longest time the event loop waited (how frozen the window
// felt), and what the run left in the protocol and the manual-selection list.
//
// With --settle it goes on after the run to the manual-selection page (when the run
// offers it) and waits until the window is quiet: every row of the manual selection
// and every protocol line has reached its view, and the event loop
// has not been held up for a while (with an accessibility bridge, until it has
// stopped announcing what changed). "settled" is the time from the click to the
// last moment the window was busy (a tick late, or the process using more than a
// quarter of a core).
//
//   windowrun LEFT RIGHT [--test] [--settle]

#include "localfilesystem.h"
#include "lookahead.h"
#include "mainwindow.h"
#include "manualselectionview.h"
#include "protocol.h"
#include "protocolmodel.h"
#include "protocolview.h"
#include "todolist.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Children of the accessibility registry's desktop: the applications registered on
// the accessibility bus (-1: no such bus).
int registeredApplications()
{
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
    const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
    if (!address.isValid())
        return -1;
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("windowrun-a11y"));
    QDBusInterface root(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"),
                        QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    const QDBusReply<QDBusVariant> count =
        root.call(QStringLiteral("Get"), QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("ChildCount"));
    return count.isValid() ? count.value().variant().toInt() : -1;
}

qint64 cpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000 + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: windowrun LEFT RIGHT [--test] [--settle]\n");
        return 2;
    }
    const bool settle = args.contains(QStringLiteral("--settle"));
    LocalFileSystem fs;
    MainWindow window(fs);
    // Threads as the program's own start sets them.
    window.engine().context().threads = Lookahead::configuredThreads();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(300);
    window.setSelectedFolder(SyncWindow::Side::Left, QFile::encodeName(args[1]));
    window.setSelectedFolder(SyncWindow::Side::Right, QFile::encodeName(args[2]));
    if (args.contains(QStringLiteral("--test")))
        window.action(QStringLiteral("BtnTest"))->trigger();
    const bool accessible = QAccessible::isActive();
    const int applications = accessible ? registeredApplications() : -1;

    // A 10 ms ticker: the longest gap between two ticks is the longest freeze.
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    qint64 longestAt = 0; // ms after the click when the longest wait ended
    qint64 lastBusy = 0; // ms after the click when the event loop was last held up
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) {
            const qint64 gap = sinceTick.elapsed();
            if (gap > longestGap)
                longestAt = clock.elapsed();
            longestGap = qMax(longestGap, gap);
            if (gap > 30)
                lastBusy = clock.elapsed();
        }
        sinceTick.start();
    });
    ticker.start();

    clock.start();
    QTest::mouseClick(window.widgetFor(QStringLiteral("BtnLR")), Qt::LeftButton);
    const qint64 runMs = clock.elapsed();
    qint64 pageMs = -1; // going to the manual-selection page and its first turn of the event loop
    lastBusy = qMax(lastBusy, runMs);
    if (settle) {
        // The user goes to the manual-selection page the run offers (a click on its
        // tab: it comes through the event loop, after what the run's end left there).
        QTest::qWait(10);
        QWidget *manualPage = window.manualView()->parentWidget();
        if (window.pages()->isTabVisible(window.pages()->indexOf(manualPage))) {
            QElapsedTimer switching;
            switching.start();
            window.pages()->setCurrentWidget(manualPage);
            QCoreApplication::processEvents();
            pageMs = switching.elapsed();
        }
        // Quiet: all rows arrived, no tick late and the process (all its threads, the
        // D-Bus one too) mostly idle, for a second.
        const ToDoList &list = window.toDoList();
        const QAbstractItemModel *rows = window.manualView()->model();
        const ProtocolModel *lines = window.protocolView()->model();
        qint64 cpuBefore = cpuMicroseconds();
        qint64 wallBefore = clock.elapsed();
        for (;;) {
            QTest::qWait(50);
            const qint64 cpu = cpuMicroseconds();
            const qint64 wall = clock.elapsed();
            const bool arrived = rows->rowCount() == list.rowCount()
                && lines->rowCount() == int(window.protocol().lineCount());
            if (!arrived || (cpu - cpuBefore) > (wall - wallBefore) * 1000 / 4)
                lastBusy = wall;
            cpuBefore = cpu;
            wallBefore = wall;
            if (clock.elapsed() - lastBusy >= 1000 || clock.elapsed() > 900'000)
                break;
        }
    } else {
        // Let the views catch up with what the run added, as a user would see it.
        QTest::qWait(200);
    }
    QTextStream out(stdout);
    out << "run " << double(runMs) / 1000.0 << " s, ";
    if (settle)
        out << "settled " << double(lastBusy) / 1000.0 << " s, page " << pageMs << " ms, ";
    out << "longest event wait " << longestGap << " ms (ending " << double(longestAt) / 1000.0
        << " s after the click), protocol lines " << window.protocol().lineCount()
        << ", manual rows " << window.toDoList().rowCount() << ", view rows " << window.manualView()->model()->rowCount()
        << ", accessibility " << (accessible ? "on" : "off");
    if (accessible)
        out << ", registered applications " << applications;
    out << '\n';
    return 0;
}
