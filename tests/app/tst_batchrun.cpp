// The batch run inside this process, where the tray icon can be clicked: the click
// goes the icon's own way (activated -> question -> stop request) while the run
// pumps events, as a real click would arrive.

#include "batchrun.h"
#include "batchtrayicon.h"
#include "headlesswindow.h"
#include "memorysettingstarget.h"
#include "messagetable.h"
#include "protocol.h"
#include "settingsfile.h"
#include "syncengine.h"
#include "testmain.h"
#include "treefixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestBatchRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void stopAtTheIconFinishesTheFileInCopy();
    void answerNoLetsTheRunEnd();
    void messageBoxAskedTwice();
    void noIconWhereThereIsNoNotificationArea();
    void longRunKeepsOnlyRecentLines_data();
    void longRunKeepsOnlyRecentLines();

private:
    struct Job
    {
        TreeFixture tree;
        QString protocol;
        QString settings;
    };
    static bool prepareJob(Job &job);
    static std::unique_ptr<BatchRun> makeRun(const Job &job, bool answer, QStringList &asked);
    static QString shutdownLog();
};

namespace {

constexpr int SmallFiles = 20;
const QByteArray BigContent = QByteArray(6 * 1024 * 1024, 'x'); // several copy chunks

QStringList lineTexts(const Protocol &protocol)
{
    QStringList texts;
    for (const ProtocolLine &line : protocol.lines())
        texts << line.text;
    return texts;
}

// A copy into `folder` is under way: this process holds a file in it open, named or
// not yet (the copy writes a new file unnamed and links it when complete).
bool copyingInto(const QByteArray &folder)
{
    const QString prefix = QFile::decodeName(folder) + u'/';
    const QDir fds(u"/proc/self/fd"_s);
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(prefix) && !QFileInfo(target).isDir())
            return true;
    }
    return false;
}

// The run's icon as the tests' factories make it.
BatchTrayIcon *icon(BatchRun &run)
{
    return static_cast<BatchTrayIcon *>(run.trayIcon());
}

} // namespace

void TestBatchRun::init()
{
    QFile::remove(shutdownLog());
}

QString TestBatchRun::shutdownLog()
{
    return qEnvironmentVariable("ORDOVIX_SHUTDOWN_LOG");
}

bool TestBatchRun::prepareJob(Job &job)
{
    TreeFixture &tree = job.tree;
    // Copied in byte order of the names: the big file first.
    if (!tree.file("left/a-big.bin", BigContent) || !tree.folder("right"))
        return false;
    for (int i = 0; i < SmallFiles; ++i) {
        if (!tree.file("left/b" + QByteArray::number(i).rightJustified(2, '0') + ".txt", "small"))
            return false;
    }
    job.settings = QFile::decodeName(tree.path("job.syn"));
    job.protocol = QFile::decodeName(tree.path("job.rtf"));
    MemorySettingsTarget target;
    target.setLeftFolder(tree.path("left"));
    target.setRightFolder(tree.path("right"));
    return SettingsFile(target, tree.fs()).SaveSettingsFile(job.settings);
}

std::unique_ptr<BatchRun> TestBatchRun::makeRun(const Job &job, bool answer, QStringList &asked)
{
    const CommandLine line = CommandLine::parse(
        {"/S" + QFile::encodeName(job.settings), "/P" + QFile::encodeName(job.protocol), "/A"},
        QFile::encodeName(QDir::currentPath()));
    const StartMode mode = StartMode::decide(line, QFile::encodeName(QDir::currentPath()));
    auto run = std::make_unique<BatchRun>(mode, line);
    // The offscreen platform has no notification area; make the icon all the same.
    run->setTrayFactory([&asked, answer](std::function<void()> stop) {
        auto icon = std::make_unique<BatchTrayIcon>(std::move(stop));
        icon->setQuestion([&asked, answer](const QString &caption, const QString &text) {
            asked << caption << text;
            return answer;
        });
        return icon;
    });
    return run;
}

void TestBatchRun::stopAtTheIconFinishesTheFileInCopy()
{
    Job job;
    QVERIFY(prepareJob(job));
    QStringList asked;
    std::unique_ptr<BatchRun> run = makeRun(job, true, asked);

    // Click while the big file is being copied: part of it reported, not all (a
    // file open in the target alone may be one copied ahead by a worker).
    bool clickedDuringCopy = false;
    bool iconRanDuringRun = false;
    run->window().onPumpUntil([&] {
        const int percent = run->window().fileProgress();
        if (percent <= 0 || percent >= 100 || !copyingInto(job.tree.path("right")))
            return false;
        clickedDuringCopy = true;
        iconRanDuringRun = icon(*run)->isAnimating();
        Q_EMIT icon(*run)->systemTrayIcon().activated(QSystemTrayIcon::Trigger);
        return true;
    });
    run->run();

    QVERIFY(clickedDuringCopy);
    QVERIFY(iconRanDuringRun);
    QCOMPARE(asked, (QStringList{MessageTable::text(1000), MessageTable::text(1014)}));
    // The file in copy was finished; nothing after it was started.
    QCOMPARE(job.tree.listTree(job.tree.path("right")), QByteArrayList{"a-big.bin"});
    QCOMPARE(job.tree.read("right/a-big.bin"), BigContent);

    const QStringList lines = lineTexts(run->window().protocol());
    QVERIFY(lines.contains(MessageTable::text(1001)));
    QVERIFY(run->ran());
    QVERIFY(run->window().questions().empty());
    // The protocol up to the stop is in the file, and the switch still applies.
    QFile rtf(job.protocol);
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    QVERIFY(rtf.readAll().contains("Abgebrochen"));
    QCOMPARE(run->fileError(), QString());
    QVERIFY(run->shutdownRequested());
    QFile log(shutdownLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("1\n"));
    // The icon is gone after the run.
    QVERIFY(!icon(*run)->isAnimating());
    QVERIFY(!icon(*run)->systemTrayIcon().isVisible());
}

void TestBatchRun::answerNoLetsTheRunEnd()
{
    Job job;
    QVERIFY(prepareJob(job));
    QStringList asked;
    std::unique_ptr<BatchRun> run = makeRun(job, false, asked);
    run->window().atPump(3, [&] {
        Q_EMIT icon(*run)->systemTrayIcon().activated(QSystemTrayIcon::Context);
        QVERIFY(icon(*run)->isAnimating()); // resumed
    });
    run->run();

    QCOMPARE(asked.size(), 2);
    QCOMPARE(job.tree.listTree(job.tree.path("right")).size(), SmallFiles + 1);
    QVERIFY(!lineTexts(run->window().protocol()).contains(MessageTable::text(1001)));
    QVERIFY(lineTexts(run->window().protocol()).contains(MessageTable::text(1004)));
}

// The real question box: No, and then Yes at a second click. Closing the first box
// must not leave the application unable to show the second.
void TestBatchRun::messageBoxAskedTwice()
{
    Job job;
    QVERIFY(prepareJob(job));
    const CommandLine line = CommandLine::parse({"/S" + QFile::encodeName(job.settings)}, QFile::encodeName(QDir::currentPath()));
    BatchRun run(StartMode::decide(line, QFile::encodeName(QDir::currentPath())), line);
    run.setTrayFactory([](std::function<void()> stop) { return std::make_unique<BatchTrayIcon>(std::move(stop)); });

    QStringList shown;
    const auto clickWhenAsked = [&shown](QMessageBox::StandardButton answer) {
        QTimer::singleShot(50, [&shown, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown << box->windowTitle() << box->text();
            box->button(answer)->click();
        });
    };
    const auto click = [&run] { Q_EMIT icon(run)->systemTrayIcon().activated(QSystemTrayIcon::Trigger); };
    run.window().atPump(2, [&] {
        clickWhenAsked(QMessageBox::No);
        click();
    });
    run.window().atPump(4, [&] {
        clickWhenAsked(QMessageBox::Yes);
        click();
    });
    run.run();

    const QStringList question{MessageTable::text(1000), MessageTable::text(1014)};
    QCOMPARE(shown, question + question);
    QVERIFY(lineTexts(run.window().protocol()).contains(MessageTable::text(1001)));
    QVERIFY(job.tree.listTree(job.tree.path("right")).size() < SmallFiles + 1);
}

void TestBatchRun::noIconWhereThereIsNoNotificationArea()
{
    Job job;
    QVERIFY(prepareJob(job));
    const CommandLine line = CommandLine::parse({"/S" + QFile::encodeName(job.settings)}, QFile::encodeName(QDir::currentPath()));
    BatchRun run(StartMode::decide(line, QFile::encodeName(QDir::currentPath())), line);
    run.run();
    QVERIFY(!run.trayIcon());
    QCOMPARE(job.tree.listTree(job.tree.path("right")).size(), SmallFiles + 1);
    QVERIFY(!run.shutdownRequested());
}

// A run with more lines than stay in memory: the protocol file gets every one of
// them, and memory holds only recent ones (a run without a protocol file drops the
// others).
void TestBatchRun::longRunKeepsOnlyRecentLines_data()
{
    QTest::addColumn<bool>("protocolFile");
    QTest::newRow("protocol file") << true;
    QTest::newRow("no protocol file") << false;
}
void TestBatchRun::longRunKeepsOnlyRecentLines()
{
    QFETCH(bool, protocolFile);
    const int files = int(3 * Protocol::RecentLines);
    TreeFixture tree;
    QVERIFY(tree.folder("left") && tree.folder("right"));
    QByteArrayList names;
    for (int i = 0; i < files; ++i) {
        names << "f" + QByteArray::number(i).rightJustified(4, '0') + ".txt";
        QVERIFY(tree.file("left/" + names.constLast(), "x"));
    }
    MemorySettingsTarget target;
    target.setLeftFolder(tree.path("left"));
    target.setRightFolder(tree.path("right"));
    const QString settings = QFile::decodeName(tree.path("job.syn"));
    QVERIFY(SettingsFile(target, tree.fs()).SaveSettingsFile(settings));
    const QString rtf = QFile::decodeName(tree.path("job.rtf"));

    QByteArrayList args{"/S" + QFile::encodeName(settings)};
    if (protocolFile)
        args << "/P" + QFile::encodeName(rtf);
    const CommandLine line = CommandLine::parse(args, QFile::encodeName(QDir::currentPath()));
    BatchRun run(StartMode::decide(line, QFile::encodeName(QDir::currentPath())), line);
    run.run();
    QCOMPARE(run.fileError(), QString());
    QCOMPARE(tree.listTree(tree.path("right")).size(), files);

    const Protocol &protocol = run.window().protocol();
    QCOMPARE(protocol.settledLines(), protocolFile ? Protocol::Settled::Spooled : Protocol::Settled::Dropped);
    QVERIFY(protocol.lineCount() > files);
    QVERIFY(protocol.lines().size() <= 2 * Protocol::RecentLines);
    QVERIFY(lineTexts(protocol).contains(MessageTable::text(1004))); // the summary is among them
    QCOMPARE(QFile::exists(rtf), protocolFile);
    if (!protocolFile)
        return;
    QFile written(rtf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    for (const QByteArray &name : std::as_const(names))
        QVERIFY2(text.contains("/left/{\\b " + name + "}"), name.constData());
    QVERIFY(text.contains(QByteArray::number(files) + " Dateien erfolgreich synchronisiert"));
}

ORDOVIX_TEST_MAIN_IMPL(TestBatchRun, QApplication)
#include "tst_batchrun.moc"
