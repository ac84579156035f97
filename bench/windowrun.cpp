// Times one run through the real main window (not the batch path): the window is
// shown on whatever platform Qt uses (xcb under Xvfb for the benchmark), the two
// folders are selected, and the sync button is clicked as a user would. Prints the
// run's wall time, the longest time the event loop waited (how frozen the window
// felt), and what the run left in the protocol and the manual-selection list.
//
//   windowrun LEFT RIGHT [--test]

#include "localfilesystem.h"
#include "lookahead.h"
#include "mainwindow.h"
#include "protocol.h"
#include "todolist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: windowrun LEFT RIGHT [--test]\n");
        return 2;
    }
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

    // A 10 ms ticker: the longest gap between two ticks is the longest freeze.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            longestGap = qMax(longestGap, sinceTick.elapsed());
        sinceTick.start();
    });
    ticker.start();

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(window.widgetFor(QStringLiteral("BtnLR")), Qt::LeftButton);
    const qint64 runMs = clock.elapsed();
    // Let the views catch up with what the run added, as a user would see it.
    QTest::qWait(200);
    QTextStream(stdout) << "run " << double(runMs) / 1000.0 << " s, longest event wait " << longestGap
                        << " ms, protocol lines " << window.protocol().lineCount() << ", manual rows "
                        << window.toDoList().rowCount() << '\n';
    return 0;
}
