/*
 * Checks how CommandLine::parse turns the argument bytes and a working directory into a batch
 * file, a protocol file, switches, a sync direction, a shutdown kind, help or version, and a
 * schedule tool. It also checks how StartMode::decide uses that parsed line and a program folder
 * to choose between batch and interactive start and to pick the settings and protocol files.
 * Values stay byte arrays throughout, so file names that are not UTF-8 survive. Rows pass strings
 * that bytes() turns into the byte list.
 */
#include "commandline.h"
#include "startmode.h"
#include "testmain.h"

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void overlongValueIsCut();
    void valuesKeepTheirBytes();
    void helpAndVersion();
    void scheduleTools();
    void startMode_data();
    void startMode();
};

namespace {
// Relative values and schedule jobs are resolved against this directory, and the expected absolute
// paths below begin with it.
const QByteArray Cwd = "/home/anna/work";
using Dir = SyncDirection;

// The arguments as the kernel passes them (UTF-8 here).
QByteArrayList bytes(const QStringList &arguments)
{
    // Encodes each argument as UTF-8 bytes, the form parse expects.
    QByteArrayList out;
    for (const QString &a : arguments)
        out << a.toUtf8();
    return out;
}
}

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("batchFile");
    QTest::addColumn<QString>("protocolFile");
    QTest::addColumn<bool>("driveDynamic");
    QTest::addColumn<Dir>("direction");
    QTest::addColumn<int>("shutdownKind");

    // Without arguments: empty values, no /D, LeftToRight, shutdown kind 0.
    QTest::newRow("nothing") << QStringList{} << u""_s << u""_s << false << Dir::LeftToRight << 0;
    // /W selects LeftToRightBack and /A gives shutdown kind 1; in the next row /R gives
    // RightToLeft and /N gives 2.
    QTest::newRow("all switches")
        << QStringList{u"/S/jobs/usb.syn"_s, u"/P/jobs/usb.rtf"_s, u"/D"_s, u"/W"_s, u"/A"_s}
        << u"/jobs/usb.syn"_s << u"/jobs/usb.rtf"_s << true << Dir::LeftToRightBack << 1;
    QTest::newRow("lower case switches, value case kept")
        << QStringList{u"/s/Jobs/USB.syn"_s, u"/p/Jobs/Prot.RTF"_s, u"/d"_s, u"/r"_s, u"/n"_s}
        << u"/Jobs/USB.syn"_s << u"/Jobs/Prot.RTF"_s << true << Dir::RightToLeft << 2;
    // For conflicting or repeated switches the leftmost wins: /R then /L stays RightToLeft, /A
    // then /N stays 1, and an empty first /S leaves the batch file empty.
    QTest::newRow("/R before /L: leftmost wins")
        << QStringList{u"/R"_s, u"/L"_s} << u""_s << u""_s << false << Dir::RightToLeft << 0;
    QTest::newRow("/L before /R") << QStringList{u"/L"_s, u"/R"_s} << u""_s << u""_s << false
                                  << Dir::LeftToRight << 0;
    QTest::newRow("/A before /N switches off")
        << QStringList{u"/A"_s, u"/N"_s} << u""_s << u""_s << false << Dir::LeftToRight << 1;
    QTest::newRow("leftmost of two /S")
        << QStringList{u"/S/a.syn"_s, u"/S/b.syn"_s} << u"/a.syn"_s << u""_s << false << Dir::LeftToRight << 0;
    QTest::newRow("empty /S on the left empties the value")
        << QStringList{u"/S"_s, u"/S/b.syn"_s} << u""_s << u""_s << false << Dir::LeftToRight << 0;
    // Only the first five arguments are read: a sixth /S is dropped, while a fifth one counts even
    // after four unknown words.
    QTest::newRow("sixth argument ignored")
        << QStringList{u"/D"_s, u"/D"_s, u"/D"_s, u"/D"_s, u"/D"_s, u"/S/job.syn"_s}
        << u""_s << u""_s << true << Dir::LeftToRight << 0;
    QTest::newRow("fifth argument counts")
        << QStringList{u"x"_s, u"y"_s, u"z"_s, u"w"_s, u"/S/job.syn"_s}
        << u"/job.syn"_s << u""_s << false << Dir::LeftToRight << 0;
    // A value must be attached to its switch letter; a separate argument is not taken as the
    // value.
    QTest::newRow("value as separate argument is not taken")
        << QStringList{u"/S"_s, u"/job.syn"_s} << u""_s << u""_s << false << Dir::LeftToRight << 0;
    // Relative values are joined to Cwd and ".." is resolved, so "../prot/usb.rtf" climbs out of
    // the work folder.
    QTest::newRow("relative values against working directory")
        << QStringList{u"/Sjobs/usb.syn"_s, u"/P../prot/usb.rtf"_s}
        << u"/home/anna/work/jobs/usb.syn"_s << u"/home/anna/prot/usb.rtf"_s << false << Dir::LeftToRight << 0;
    QTest::newRow("absolute value normalised")
        << QStringList{u"/S/jobs//x/../usb.syn"_s} << u"/jobs/usb.syn"_s << u""_s << false
        << Dir::LeftToRight << 0;
    // A value starting with a colon is kept exactly as written, neither resolved nor normalised.
    QTest::newRow("value starting with colon kept")
        << QStringList{u"/S:odd/../x"_s} << u":odd/../x"_s << u""_s << false << Dir::LeftToRight << 0;
    QTest::newRow("one-character value kept")
        << QStringList{u"/Sx"_s} << u"x"_s << u""_s << false << Dir::LeftToRight << 0;
    // A switch is exactly a slash and one known letter, so "/", "S", "/X" and "/RR" are all
    // ignored.
    QTest::newRow("one-character arguments and unknown ones ignored")
        << QStringList{u"/"_s, u"S"_s, u"/X"_s, u"--frobnicate"_s, u"/RR"_s}
        << u""_s << u""_s << false << Dir::LeftToRight << 0;
    QTest::newRow("switch with text behind is no switch")
        << QStringList{u"/Ax"_s, u"/Dyes"_s} << u""_s << u""_s << false << Dir::LeftToRight << 0;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    // Results are byte arrays; they are decoded as UTF-8 only to compare them with the string
    // columns.
    const CommandLine line = CommandLine::parse(bytes(arguments), Cwd);
    QTEST(QString::fromUtf8(line.batchFile), "batchFile");
    QTEST(QString::fromUtf8(line.protocolFile), "protocolFile");
    QTEST(line.driveDynamic, "driveDynamic");
    QTEST(line.direction, "direction");
    QTEST(line.shutdownKind, "shutdownKind");
    // No row here contains --help or --version.
    QVERIFY(!line.help);
    QVERIFY(!line.version);
}

// At most 999 characters of a value are taken; a longer one is cut, not dropped (which
// would start the program interactively, or run AutoBatch.syn without its /A).
void TestCommandLine::overlongValueIsCut()
{
    // fits is 999 bytes, a slash plus 998 'a's, the longest value taken whole.
    const QByteArray fits = '/' + QByteArray(998, 'a');
    QCOMPARE(CommandLine::parse({"/P" + fits}, Cwd).protocolFile, fits);
    // Three extra bytes are cut back to the same 999.
    QCOMPARE(CommandLine::parse({"/P" + fits + "bbb"}, Cwd).protocolFile, fits);
    QCOMPARE(CommandLine::parse({"/S" + fits + "b", "/A"}, Cwd).batchFile, fits);
    // A cut /S value still counts, and the /A after it is still read.
    QCOMPARE(CommandLine::parse({"/S" + fits + "b", "/A"}, Cwd).shutdownKind, 1);
    // The leftmost /P wins even when the one after it is overlong.
    QCOMPARE(CommandLine::parse({"/P/short.rtf", "/P" + fits + 'b'}, Cwd).protocolFile, QByteArray("/short.rtf"));
}

// File names that are not UTF-8 keep their bytes (a decoded and encoded name would
// name a file that does not exist).
void TestCommandLine::valuesKeepTheirBytes()
{
    // Both the values and the working directory hold non-UTF-8 bytes; the relative protocol file
    // is joined to the working directory's raw bytes.
    const CommandLine line = CommandLine::parse({"/S/jobs/job\xe9.syn", "/Pprot/\xff\xfe.rtf"}, "/home/\xe4");
    QCOMPARE(line.batchFile, QByteArray("/jobs/job\xe9.syn"));
    QCOMPARE(line.protocolFile, QByteArray("/home/\xe4/prot/\xff\xfe.rtf"));
    // Normalising works on bytes: "/a/../b\xe9//c.syn" becomes "/b\xe9/c.syn".
    QCOMPARE(CommandLine::parse({"/s/a/../b\xe9//c.syn"}, Cwd).batchFile, QByteArray("/b\xe9/c.syn"));
}

void TestCommandLine::helpAndVersion()
{
    // --help is recognised even after a /S value.
    const CommandLine help = CommandLine::parse({"/S/job.syn", "--help"}, Cwd);
    QVERIFY(help.help);
    QVERIFY(!help.version);
    QVERIFY(CommandLine::parse({"--version"}, Cwd).version);
    // Only the lowercase long forms count; "--HELP" and "-h" set nothing.
    QVERIFY(!CommandLine::parse({"--HELP", "-h"}, Cwd).help);
    // The texts are checked only by their opening words.
    QVERIFY(CommandLine::usageText().startsWith(u"Aufruf: ordovix"_s));
    QVERIFY(CommandLine::versionText().startsWith(u"Ordovix "_s));
}

void TestCommandLine::startMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("autoBatchFile");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("settingsFile"); // relative to the program folder
    QTest::addColumn<QString>("protocolFile");

    // Without /S or AutoBatch.syn the start is interactive, and /A and /P give no files.
    QTest::newRow("interactive") << QStringList{u"/A"_s, u"/P/p.rtf"_s} << false << false << u""_s << u""_s;
    QTest::newRow("/S, file need not exist")
        << QStringList{u"/S/nowhere/job.syn"_s} << false << true << u"/nowhere/job.syn"_s << u""_s;
    // An explicit /S is used even when AutoBatch.syn exists, and /P still names the protocol.
    QTest::newRow("/S wins over AutoBatch.syn")
        << QStringList{u"/S/nowhere/job.syn"_s, u"/P/p.rtf"_s} << true << true << u"/nowhere/job.syn"_s
        << u"/p.rtf"_s;
    // AutoBatch.syn in the program folder starts a batch run with AutoBatch.rtf beside it, unless
    // /P names another protocol.
    QTest::newRow("AutoBatch.syn with its protocol")
        << QStringList{} << true << true << u"AutoBatch.syn"_s << u"AutoBatch.rtf"_s;
    QTest::newRow("AutoBatch.syn with /P") << QStringList{u"/P/p.rtf"_s} << true << true
                                           << u"AutoBatch.syn"_s << u"/p.rtf"_s;
}

void TestCommandLine::startMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, autoBatchFile);
    QFETCH(QString, settingsFile);
    QFETCH(QString, protocolFile);

    // A fresh program folder per row, so only the rows that create it have AutoBatch.syn.
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    if (autoBatchFile) {
        QFile file(programFolder.filePath(u"AutoBatch.syn"_s));
        // An empty file is enough for decide to choose it.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Expected relative names are placed in the program folder; empty and absolute ones are
    // compared as they are.
    const auto inFolder = [&](const QString &name) {
        return name.isEmpty() || name.startsWith(u'/') ? name : programFolder.filePath(name);
    };
    // The program folder is passed as encoded bytes, as parse's values are.
    const StartMode mode = StartMode::decide(CommandLine::parse(bytes(arguments), Cwd),
                                             QFile::encodeName(programFolder.path()));
    QTEST(mode.batch, "batch");
    QCOMPARE(QFile::decodeName(mode.settingsFile), inFolder(settingsFile));
    QCOMPARE(QFile::decodeName(mode.protocolFile), inFolder(protocolFile));
}

// The schedule tools count only as the first argument; their job is made absolute as
// an /S value is.
void TestCommandLine::scheduleTools()
{
    // "--schedule" in first place takes the next argument as the job, resolved against Cwd with
    // ".." removed, and keeps the rest as strings.
    CommandLine line = CommandLine::parse({"--schedule", "jobs/../usb.syn", "weekly", "Mo,Do", "03:00"}, Cwd);
    QCOMPARE(line.tool, CommandLine::Tool::Schedule);
    QCOMPARE(line.scheduleJob, QByteArray("/home/anna/work/usb.syn"));
    QCOMPARE(line.scheduleArguments, (QStringList{u"weekly"_s, u"Mo,Do"_s, u"03:00"_s}));
    QVERIFY(line.batchFile.isEmpty());
    QCOMPARE(CommandLine::parse({"--schedules"}, Cwd).tool, CommandLine::Tool::Schedules);
    QCOMPARE(CommandLine::parse({"--watch"}, Cwd).tool, CommandLine::Tool::Watch);
    // "--watch" after /S is not a tool, and the /S value is still parsed.
    line = CommandLine::parse({"/S/job.syn", "--watch"}, Cwd);
    QCOMPARE(line.tool, CommandLine::Tool::None);
    QCOMPARE(line.batchFile, QByteArray("/job.syn"));
}

ORDOVIX_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
