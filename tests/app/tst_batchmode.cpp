// Batch mode of the real program, started as a child process without any display,
// on real folders; the protocol file is read back through unrtf.

#include "localfilesystem.h"
#include "memorysettingstarget.h"
#include "messagetable.h"
#include "programrunner.h"
#include "rtftext.h"
#include "settingsfile.h"
#include "testmain.h"
#include "treefixture.h"

#include <unistd.h>

using namespace Qt::StringLiterals;

// Each slot starts the real program through ProgramRunner, usually with a job written by writeJob
// into a TreeFixture, and then checks four things: the exit code, the folders after the run, the
// protocol lines read back with rtfTextLines, and the shutdown log. Slots ending in _data supply
// the rows of the slot with the same name.
class TestBatchMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void copiesTreeAndLeavesProtocol();
    void preferencesStayAsTheyAre_data();
    void preferencesStayAsTheyAre();
    void directions_data();
    void directions();
    void bothWaysWithMemory();
    void relativeFilesUnderWorkingDirectory();
    void autoBatchBesideTheProgram();
    void missingSettingsFileStillShutsDown();
    void missingLeftFolderLeavesNoProtocol();
    void unknownVersionIsTheProtocol();
    void identicalFolders();
    void unwritableProtocolFileSkipsShutdown();
    void protocolFileIsTheSettingsFile_data();
    void protocolFileIsTheSettingsFile();
    void fileNamesThatAreNotUtf8();
    void newTargetFolderIsMadeAndFilled();
    void displayThatCannotBeReached();
    void librariesOfAStart_data();
    void librariesOfAStart();
};

namespace {

// Expected protocol lines are built from MessageTable rather than from copied literals, so a
// change to a message's wording does not break these comparisons.
QString text(int id)
{
    return MessageTable::text(id);
}

// The message as the protocol file shows it: one line per line of the text.
QStringList textLines(int id)
{
    // simplified() trims each line and collapses inner runs of whitespace, so "  a  b\n c" becomes
    // {"a b", "c"}. This lets a whole protocol read back through unrtf be compared list for list
    // with a message.
    QStringList lines = text(id).split(u'\n');
    for (QString &line : lines)
        line = line.simplified();
    return lines;
}

// Writes a job through the application's own SettingsFile writer. Only the two folders are set;
// everything else keeps MemorySettingsTarget's defaults. The folders are raw path bytes, and the
// caller checks the bool result.
bool writeJob(const QString &fileName, const QByteArray &left, const QByteArray &right)
{
    MemorySettingsTarget target;
    target.setLeftFolder(left);
    target.setRightFolder(right);
    LocalFileSystem fs;
    return SettingsFile(target, fs).SaveSettingsFile(fileName);
}

// Patches a job that is already written. It returns false when the file cannot be opened or when
// `from` does not occur, so a changed file format fails the calling QVERIFY instead of letting an
// unpatched job run.
bool replaceInFile(const QString &fileName, const QByteArray &from, const QByteArray &to)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (!bytes.contains(from))
        return false;
    // QByteArray::replace changes every occurrence, not only the first.
    bytes.replace(from, to);
    // The file is truncated to zero before the new bytes are written, so a shorter replacement
    // leaves no tail of old bytes. For example, "<Version>102</Version>" becomes
    // "<Version>7</Version>", which is two bytes shorter.
    return file.resize(0) && file.write(bytes) == bytes.size();
}

// TreeFixture paths are bytes. decodeName turns them into the QString form used for program
// arguments and for protocol lines.
QString str(const QByteArray &path)
{
    return QFile::decodeName(path);
}

} // namespace

void TestBatchMode::initTestCase()
{
    // Every protocol check goes through rtfTextLines, which needs unrtf, so the whole test case
    // stops here if unrtf cannot be found on PATH.
    QVERIFY2(!QStandardPaths::findExecutable(u"unrtf"_s).isEmpty(),
             "unrtf is needed to read protocol files back (tools/deps.sh installs it)");
}

// A plain left-to-right run: one file at the top of the left folder, one in a subfolder, and an
// empty right folder.
void TestBatchMode::copiesTreeAndLeavesProtocol()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "alpha"));
    QVERIFY(tree.file("left/sub/b.txt", "beta"));
    QVERIFY(tree.folder("right"));
    const QString job = str(tree.path("jobs/usb.syn"));
    // The jobs folder is made first so that the job file has a folder to go into.
    QVERIFY(QDir().mkpath(str(tree.path("jobs"))));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    const QString protocol = str(tree.path("jobs/usb.rtf"));

    // Each switch and its value form one argument, with no space between them.
    const ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + protocol});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("alpha"));
    QCOMPARE(tree.read("right/sub/b.txt"), QByteArray("beta"));

    const QStringList lines = rtfTextLines(protocol);
    // The first four lines are compared exactly: a heading, the job path, an empty line, and then
    // a message.
    QCOMPARE(lines.mid(0, 4), (QStringList{text(1034).trimmed(), job, QString(), text(1016)}));
    const QString l = str(tree.path("left"));
    const QString r = str(tree.path("right"));
    // Prefix shared by the lines for successful entries: message 1018 simplified, a space, message
    // 1024 trimmed, and a space. The path follows it.
    const QString ok = text(1018).simplified() + u' ' + text(1024).trimmed() + u' ';
    // A copied file shows its full source path followed by " in " and the target folder.
    QVERIFY2(lines.contains(ok + l + u"/a.txt in "_s + r), qPrintable(lines.join(u'\n')));
    // A folder made on the right shows its own path with a trailing slash, while the file inside
    // it names that folder without one.
    QVERIFY(lines.contains(ok + r + u"/sub/"_s));
    QVERIFY(lines.contains(ok + l + u"/sub/b.txt in "_s + r + u"/sub"_s));
    QVERIFY(lines.contains(text(1004)));
    // Both files were new on the right, so both count as created and none as copied.
    QVERIFY(lines.contains(u"2 Dateien erfolgreich synchronisiert (2 erzeugt, 0 kopiert),"_s));

    // No preferences, no shutdown request.
    QCOMPARE(QDir(runner.path(u"config"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // Neither /A nor /N was given, so no shutdown is requested.
    QVERIFY(runner.readShutdownLog().isEmpty());
}

void TestBatchMode::preferencesStayAsTheyAre_data()
{
    // The same batch run is tried once with no display and once with the offscreen platform.
    QTest::addColumn<bool>("display");
    QTest::newRow("no display") << false;
    QTest::newRow("with a display") << true;
}

// A batch run neither reads nor writes the preferences: a file that QSettings would
// write differently (order, comment, a broken value) keeps every byte and its time.
void TestBatchMode::preferencesStayAsTheyAre()
{
    QFETCH(bool, display);
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "alpha"));
    QVERIFY(tree.folder("right"));
    const QString job = str(tree.path("job.syn"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    const QString folder = runner.path(u"config/Tarvel"_s);
    QVERIFY(QDir().mkpath(folder));
    // The content is chosen so that any rewrite through QSettings would change bytes: QSettings
    // drops the comment line, could reorder the sections, and could reformat the values.
    const QByteArray bytes = "; kept by hand\n[Window]\nLeft=5000\n\n[General]\nFiles=true\nAskLast=1\nPath1=/x\n";
    QFile conf(folder + u"/Ordovix.conf"_s);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    QCOMPARE(conf.write(bytes), bytes.size());
    // Without this flush, the buffered bytes would be written on close, after setFileTime, and the
    // modification time would move to now.
    QVERIFY(conf.flush()); // before the time is set
    // The time is set three days back, so a rewrite during the run could not leave the same time
    // by chance.
    const QDateTime written = QDateTime::currentDateTimeUtc().addDays(-3);
    QVERIFY(conf.setFileTime(written, QFileDevice::FileModificationTime));
    conf.close();
    if (display)
        runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

    const ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + str(tree.path("p.rtf"))});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("alpha")); // the run did happen
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QCOMPARE(conf.readAll(), bytes);
    // Equal bytes alone would not show that the file was left untouched; the unchanged time also
    // rules out a rewrite of the same content.
    QCOMPARE(conf.fileTime(QFileDevice::FileModificationTime), written);
    // Hidden entries are listed too, so no lock, backup or temporary file may remain beside the
    // preferences.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{u"Ordovix.conf"_s});
}

void TestBatchMode::directions_data()
{
    // Each switch list contains %1 in place of the job path. The remaining columns say which side
    // receives the other side's file and what the shutdown log must hold.
    QTest::addColumn<QStringList>("switches"); // %1 = the job file
    QTest::addColumn<bool>("toRight");
    QTest::addColumn<bool>("toLeft");
    QTest::addColumn<QString>("shutdownLog");

    QTest::newRow("default left to right") << QStringList{u"/S%1"_s} << true << false << u""_s;
    QTest::newRow("/R") << QStringList{u"/S%1"_s, u"/R"_s} << false << true << u""_s;
    QTest::newRow("/W") << QStringList{u"/W"_s, u"/S%1"_s} << true << true << u""_s;
    // With /R first and /L later, only the right-to-left copy happens.
    QTest::newRow("/R before /L: leftmost wins") << QStringList{u"/R"_s, u"/L"_s, u"/S%1"_s} << false << true
                                                 << u""_s;
    // The switch letters are accepted in lower case. /n alone writes 2 to the shutdown log.
    QTest::newRow("/s lower case, /n") << QStringList{u"/s%1"_s, u"/n"_s} << true << false << u"2\n"_s;
    // /A alone writes 1 and /N alone writes 2 in other slots. Here the log holds 1, so the earlier
    // switch of the two decides.
    QTest::newRow("/A before /N switches off")
        << QStringList{u"/A"_s, u"/N"_s, u"/S%1"_s} << true << false << u"1\n"_s;
    // /S comes sixth and is not taken, so no job runs: neither side gets the other's file and no
    // shutdown is logged.
    QTest::newRow("sixth argument ignored: interactive")
        << QStringList{u"/W"_s, u"/D"_s, u"/L"_s, u"/R"_s, u"/A"_s, u"/S%1"_s} << false << false << u""_s;
}

void TestBatchMode::directions()
{
    QFETCH(QStringList, switches);
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/only-left.txt", "L"));
    QVERIFY(tree.file("right/only-right.txt", "R"));
    // The job's name has capitals: the value keeps its case.
    const QString job = str(tree.path("Job.SYN"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    // %1 is replaced as plain text; this is not QString::arg.
    for (QString &argument : switches)
        argument.replace(u"%1"_s, job);

    const ProgramRunner::Result result = runner.run(switches);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // A non-empty read shows that the file was copied across. QTEST compares the result with the
    // row's column of that name.
    QTEST(!tree.read("right/only-left.txt").isEmpty(), "toRight");
    QTEST(!tree.read("left/only-right.txt").isEmpty(), "toLeft");
    QTEST(runner.readShutdownLog(), "shutdownLog");
}

// A job with the memory of runs in both directions: the second /W run carries the
// deletion over, into the batch run's own trash, and keeps the record in its state folder.
void TestBatchMode::bothWaysWithMemory()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "alpha"));
    QVERIFY(tree.file("left/b.txt", "beta"));
    QVERIFY(tree.folder("right"));
    const QString job = str(tree.path("both.syn"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    // Adds the two-way memory element after the element that writeJob emits, using the same CRLF
    // line ends. replaceInFile fails if that anchor is missing.
    QVERIFY(replaceInFile(job, "</CreateFolders>\r\n", "</CreateFolders>\r\n    <TwoWayMemory>1</TwoWayMemory>\r\n"));
    const QString protocol = str(tree.path("both.rtf"));

    // The first /W run copies a.txt and stores what it saw in the state database under the
    // runner's folder.
    QCOMPARE(runner.run({u"/W"_s, u"/S"_s + job}).exitCode, 0);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("alpha"));
    QVERIFY(QFile::exists(runner.path(u"state/ordovix/twoway.sqlite"_s)));

    // a.txt is removed permanently rather than into the trash, so a trash entry can come only from
    // the second run.
    QVERIFY(tree.fs().removePermanently(tree.path("left/a.txt")));
    const ProgramRunner::Result result = runner.run({u"/W"_s, u"/S"_s + job, u"/P"_s + protocol});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // a.txt is now gone from both sides. Only the job, its protocol and b.txt on each side remain.
    QCOMPARE(tree.list(), (QByteArrayList{"both.rtf", "both.syn", "left/", "left/b.txt", "right/", "right/b.txt"}));
    // The deleted copy lands in the trash under the runner's data folder, in its files subfolder.
    QVERIFY(QFile::exists(runner.path(u"data/Trash/files/a.txt"_s)));
    const QStringList lines = rtfTextLines(protocol);
    // The line for a deletion uses message 1059 in place of message 1024 and names the removed
    // file on the right.
    const QString gone = text(1018).simplified() + u' ' + text(1059).trimmed() + u' ' + str(tree.path("right/a.txt"));
    QVERIFY2(lines.contains(gone), qPrintable(lines.join(u'\n')));
}

void TestBatchMode::relativeFilesUnderWorkingDirectory()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.folder("right"));
    QVERIFY(tree.folder("work/logs"));
    QVERIFY(writeJob(str(tree.path("work/job.syn")), tree.path("left"), tree.path("right")));

    // The working directory is tree/work. The job and protocol names are relative to it, and
    // logs/../logs must resolve to work/logs.
    const ProgramRunner::Result result = runner.run({u"/Sjob.syn"_s, u"/d"_s, u"/Plogs/../logs/run.rtf"_s},
                                                    str(tree.path("work")));
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("a"));
    const QStringList lines = rtfTextLines(str(tree.path("work/logs/run.rtf")));
    // The second line shows the job's absolute path. With /d, message 1050 comes third and the
    // empty line fourth, in reverse order from the run in copiesTreeAndLeavesProtocol.
    QCOMPARE(lines.mid(0, 4), (QStringList{text(1034).trimmed(), str(tree.path("work/job.syn")), text(1050),
                                           QString()}));
    QVERIFY(lines.contains(text(1004)));
    // Not beside the program.
    QVERIFY(!QFile::exists(QFileInfo(QStringLiteral(ORDOVIX_EXE)).dir().filePath(u"logs/run.rtf"_s)));
}

// A copy of the program sits beside AutoBatch.syn. Started without /S, it runs that job and writes
// its protocol next to it.
void TestBatchMode::autoBatchBesideTheProgram()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.folder("right"));
    QVERIFY(tree.folder("program"));
    const QString program = str(tree.path("program/ordovix"));
    QVERIFY(QFile::copy(QStringLiteral(ORDOVIX_EXE), program));
    QVERIFY(writeJob(str(tree.path("program/AutoBatch.syn")), tree.path("left"), tree.path("right")));

    // No arguments are given; runner.path() is the working directory and the copied executable is
    // the program started.
    ProgramRunner::Result result = runner.run({}, runner.path(), program);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("a"));
    const QStringList lines = rtfTextLines(str(tree.path("program/AutoBatch.rtf")));
    // The second protocol line names the automatic job.
    QCOMPARE(lines.value(1), str(tree.path("program/AutoBatch.syn")));

    // /P puts the protocol elsewhere; /S wins over the automatic file.
    QVERIFY(tree.file("other-left/b.txt", "b"));
    QVERIFY(writeJob(str(tree.path("other.syn")), tree.path("other-left"), tree.path("right")));
    // With only /P, the automatic job still runs, and the protocol goes to p.rtf instead.
    result = runner.run({u"/P"_s + str(tree.path("p.rtf"))}, runner.path(), program);
    QCOMPARE(result.exitCode, 0);
    QVERIFY(rtfTextLines(str(tree.path("p.rtf"))).contains(str(tree.path("program/AutoBatch.syn"))));
    // An explicit /S takes the place of AutoBatch.syn, so b.txt from other-left reaches the right
    // folder.
    result = runner.run({u"/S"_s + str(tree.path("other.syn"))}, runner.path(), program);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/b.txt"), QByteArray("b"));
}

// The job file does not exist. The run still ends with exit code 0 and honours /A, but writes no
// protocol.
void TestBatchMode::missingSettingsFileStillShutsDown()
{
    ProgramRunner runner;
    QVERIFY(runner.isValid());
    const QString protocol = runner.path(u"p.rtf"_s);
    const ProgramRunner::Result result =
        runner.run({u"/S"_s + runner.path(u"nowhere.syn"_s), u"/P"_s + protocol, u"/A"_s});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(runner.readShutdownLog(), u"1\n"_s);
    QVERIFY(!QFile::exists(protocol));
    // Empty stdout shows that the start was treated as batch mode even though the job could not be
    // read.
    QVERIFY(result.out.isEmpty()); // batch mode, not the interactive start
}

void TestBatchMode::missingLeftFolderLeavesNoProtocol()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.folder("right"));
    QVERIFY(tree.file("left/a.txt", "a"));
    const QString job = str(tree.path("job.syn"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    // The left folder is removed after the job is written, so the job points to a folder that is
    // missing.
    QVERIFY(QDir(str(tree.path("left"))).removeRecursively());
    const QString protocol = str(tree.path("p.rtf"));

    const ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + protocol, u"/N"_s});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QVERIFY(!QFile::exists(protocol));
    // Nothing reached the right folder, and no protocol file was created.
    QCOMPARE(tree.list(), (QByteArrayList{"job.syn", "right/"}));
    // /N is still carried out, logged as 2.
    QCOMPARE(runner.readShutdownLog(), u"2\n"_s);
}

void TestBatchMode::unknownVersionIsTheProtocol()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.folder("right"));
    const QString job = str(tree.path("job.syn"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    // The version that writeJob emits is replaced with one the reader does not know.
    QVERIFY(replaceInFile(job, "<Version>102</Version>", "<Version>7</Version>"));
    const QString protocol = str(tree.path("p.rtf"));

    const ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + protocol, u"/A"_s});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // The whole protocol is the single message 1046, and nothing is copied.
    QCOMPARE(rtfTextLines(protocol), textLines(1046));
    QVERIFY(tree.read("right/a.txt").isEmpty());
    QCOMPARE(runner.readShutdownLog(), u"1\n"_s);
}

void TestBatchMode::identicalFolders()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("data/a.txt", "a"));
    const QString job = str(tree.path("job.syn"));
    // data/../data names the same folder as data, but is spelt differently.
    QVERIFY(writeJob(job, tree.path("data"), tree.path("data/../data")));
    const QString protocol = str(tree.path("p.rtf"));

    const ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + protocol});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // The protocol consists only of message 1032.
    QCOMPARE(rtfTextLines(protocol), textLines(1032));
    // Apart from the protocol, the tree is unchanged: no copy of a.txt was made into itself.
    QCOMPARE(tree.list(), (QByteArrayList{"data/", "data/a.txt", "job.syn", "p.rtf"}));
}

// The protocol would be lost: the machine stays on so that someone notices.
void TestBatchMode::unwritableProtocolFileSkipsShutdown()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.folder("right"));
    const QString job = str(tree.path("job.syn"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    // The protocol's folder does not exist, so the protocol file cannot be created.
    const QString protocol = str(tree.path("no-such-folder/p.rtf"));

    const ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + protocol, u"/A"_s});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // The files are still synchronised; only the protocol fails.
    QCOMPARE(tree.read("right/a.txt"), QByteArray("a"));
    // The failure is reported on stderr.
    QVERIFY2(result.err.contains(u"kann nicht erstellt werden"_s), qPrintable(result.err));
    // /A is not carried out here.
    QVERIFY(runner.readShutdownLog().isEmpty());
}

void TestBatchMode::protocolFileIsTheSettingsFile_data()
{
    QTest::addColumn<QString>("protocol"); // relative to the tree
    // Four ways of naming the job file. The relative paths are resolved against the tree's root,
    // which is the working directory of the run.
    QTest::newRow("the same path") << u"job.syn"_s;
    // The jobs folder exists so that this spelling goes through a real directory.
    QTest::newRow("spelt otherwise") << u"./jobs/../job.syn"_s;
    QTest::newRow("a link to it") << u"link.syn"_s;
    // A hard link shares the file but not its name, so the paths differ while the file is the
    // same.
    QTest::newRow("a hard link") << u"hard.syn"_s;
}

// /P naming the settings file would replace the job with its protocol: refused on
// stderr, the job stays as it is and still runs.
void TestBatchMode::protocolFileIsTheSettingsFile()
{
    QFETCH(QString, protocol);
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.folder("right"));
    QVERIFY(tree.folder("jobs"));
    const QString job = str(tree.path("job.syn"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    QVERIFY(tree.link("link.syn", "job.syn"));
    // ::link makes a second directory entry for the same file.
    QCOMPARE(::link(tree.path("job.syn").constData(), tree.path("hard.syn").constData()), 0);
    const QByteArray before = tree.read("job.syn");

    const ProgramRunner::Result result =
        runner.run({u"/S"_s + job, u"/P"_s + protocol, u"/A"_s}, str(tree.root()));
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // The job's bytes are unchanged, for every one of the four spellings.
    QCOMPARE(tree.read("job.syn"), before);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("a"));
    // The refusal names the protocol path made absolute and cleaned, so "./jobs/../job.syn" shows
    // as "<root>/job.syn". Links are not resolved, so link.syn stays link.syn.
    const QString shownName = QDir::cleanPath(QDir(str(tree.root())).absoluteFilePath(protocol));
    // Message 1118 is filled in with that name and must appear on stderr.
    QVERIFY2(result.err.contains(MessageTable::format(1118, {shownName})), qPrintable(result.err));
    // The protocol is lost, as when it cannot be written: the machine stays on.
    QVERIFY(runner.readShutdownLog().isEmpty());
}

// The names are the bytes the kernel passed, also where they are not UTF-8.
void TestBatchMode::fileNamesThatAreNotUtf8()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.folder("right"));
    QVERIFY(writeJob(str(tree.path("plain.syn")), tree.path("left"), tree.path("right")));
    // A lone 0xE9 byte is not valid UTF-8, so the job's name cannot be passed through QString
    // unchanged.
    QCOMPARE(::rename(tree.path("plain.syn").constData(), tree.path("job\xe9.syn").constData()), 0);

    // The shell passes the bytes as they are; QProcess would encode text as UTF-8.
    const QStringList arguments{u"-c"_s,
                                u"exec \"$1\" \"/S$2/job$(printf '\\351').syn\" \"/P$2/prot$(printf '\\351').rtf\""_s,
                                u"sh"_s, QStringLiteral(ORDOVIX_EXE), str(tree.root())};
    // The shell is started in place of the program and then execs it with those bytes.
    const ProgramRunner::Result result = runner.run(arguments, {}, u"/bin/sh"_s);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("a"));
    // The protocol file's name keeps the raw byte from the /P argument.
    QVERIFY(tree.list().contains("prot\xe9.rtf"));
    QVERIFY(!tree.read("prot\xe9.rtf").isEmpty());
}

// The right folder of a job need not exist yet: the first run makes it and fills it.
void TestBatchMode::newTargetFolderIsMadeAndFilled()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "alpha"));
    QVERIFY(tree.file("left/sub/b.txt", "beta"));
    const QString job = str(tree.path("job.syn"));
    // Neither backup nor backup/new exists before the run.
    QVERIFY(writeJob(job, tree.path("left"), tree.path("backup/new")));
    const QString protocol = str(tree.path("p.rtf"));

    const ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + protocol});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("backup/new/a.txt"), QByteArray("alpha"));
    QCOMPARE(tree.read("backup/new/sub/b.txt"), QByteArray("beta"));
    const QStringList lines = rtfTextLines(protocol);
    const QString ok = text(1018).simplified() + u' ' + text(1024).trimmed() + u' ';
    // The created target folder gets its own line, with a trailing slash.
    QVERIFY2(lines.contains(ok + str(tree.path("backup/new")) + u'/'), qPrintable(lines.join(u'\n')));
    QVERIFY(lines.contains(u"2 Dateien erfolgreich synchronisiert (2 erzeugt, 0 kopiert),"_s));
}

// A display that is named but cannot be reached (a stale DISPLAY in a cron job)
// does not stop the run; neither does a display without a notification area.
void TestBatchMode::displayThatCannotBeReached()
{
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    QVERIFY(tree.file("left/a.txt", "a"));
    QVERIFY(tree.folder("right"));
    const QString job = str(tree.path("job.syn"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));

    // :97 names an X display that is not expected to be there, so connecting to it fails.
    runner.environment().insert(u"DISPLAY"_s, u":97"_s);
    ProgramRunner::Result result = runner.run({u"/S"_s + job, u"/P"_s + str(tree.path("x.rtf"))});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/a.txt"), QByteArray("a"));
    // Despite the display, the protocol is written as usual.
    QVERIFY(rtfTextLines(str(tree.path("x.rtf"))).contains(text(1004)));

    // In the second part, the offscreen platform offers a display but no notification area.
    runner.environment().remove(u"DISPLAY"_s);
    runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // b.txt is new, so a copy on this run shows that the run took place.
    QVERIFY(tree.file("left/b.txt", "b"));
    result = runner.run({u"/S"_s + job});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(tree.read("right/b.txt"), QByteArray("b"));
}

void TestBatchMode::librariesOfAStart_data()
{
    // "batch" stands for an /S and /P run of the job, an empty start means no arguments, and any
    // other value is passed as the single argument. windowPart says whether the window libraries
    // may be loaded.
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("windowPart");
    QTest::newRow("batch, no display") << u"batch"_s << false << false;
    QTest::newRow("--version") << u"--version"_s << false << false;
    QTest::newRow("--help") << u"--help"_s << false << false;
    QTest::newRow("usage, no display") << QString() << false << false;
    QTest::newRow("batch with a display") << u"batch"_s << true << true;
    // --schedules loads no window library even when a display is named.
    QTest::newRow("schedules, even with a display") << u"--schedules"_s << true << false;
}

// A start without a display maps no widget, graphics, print, multimedia or network
// library: the window part is loaded only where a display is named. The dynamic linker lists
// every library it loads, from the start to the end of the process.
void TestBatchMode::librariesOfAStart()
{
    QFETCH(QString, start);
    QFETCH(bool, display);
    QFETCH(bool, windowPart);
    ProgramRunner runner;
    TreeFixture tree;
    QVERIFY(runner.isValid() && tree.isValid());
    // Twenty files in a subfolder give the batch run real copying work before its libraries are
    // checked.
    for (int i = 0; i < 20; ++i)
        QVERIFY(tree.file("left/sub/f" + QByteArray::number(i) + ".txt", "data"));
    const QString job = str(tree.path("job.syn"));
    QVERIFY(writeJob(job, tree.path("left"), tree.path("right")));
    const QString protocol = str(tree.path("job.rtf"));

    QStringList arguments;
    if (start == u"batch"_s)
        arguments = {u"/S"_s + job, u"/P"_s + protocol};
    else if (!start.isEmpty())
        arguments = {start};
    // LD_DEBUG=libs makes the glibc dynamic linker write each library it loads to stderr, which
    // ends up in result.err.
    runner.environment().insert(u"LD_DEBUG"_s, u"libs"_s);
    if (display)
        runner.environment().insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const ProgramRunner::Result result = runner.run(arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    if (start == u"batch"_s)
        QVERIFY(rtfTextLines(protocol).contains(u"20 Dateien erfolgreich synchronisiert (20 erzeugt, 0 kopiert),"_s));

    // Core is always loaded. Finding it shows that the linker's output was captured, so the absent
    // libraries below mean something.
    QVERIFY2(result.err.contains(u"libQt6Core.so"_s), "the linker's list of libraries is there");
    // The program's gui library and Qt Widgets are both expected exactly when windowPart is true.
    QCOMPARE(result.err.contains(u"libordovix-gui.so"_s), windowPart);
    QCOMPARE(result.err.contains(u"libQt6Widgets.so"_s), windowPart);
    // Without the window part, Gui, Multimedia, PrintSupport and Network must be absent too. Each
    // missing check reports the library's name.
    if (!windowPart) {
        for (const QString &library :
             {u"libQt6Gui.so"_s, u"libQt6Multimedia.so"_s, u"libQt6PrintSupport.so"_s, u"libQt6Network.so"_s})
            QVERIFY2(!result.err.contains(library), qPrintable(library));
    }
}

ORDOVIX_TEST_MAIN(TestBatchMode)
#include "tst_batchmode.moc"
