// The timer and service of a schedule: calendar expressions and crontab fields for a
// table of schedules, unit files for awkward job paths, each accepted by
// systemd-analyze and read back to the same bytes.

#include "schedulespec.h"
#include "scheduleunits.h"
#include "testmain.h"
#include "treefixture.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// Each slot with a _data partner runs once per row of its table. initTestCase runs before all of
// them, so a missing systemd-analyze fails the run before any row is tried.
class TestScheduleUnits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void specs_data();
    void specs();
    void badSpecs_data();
    void badSpecs();
    void units_data();
    void units();
    void refusedPaths_data();
    void refusedPaths();
    void cronLineSurvivesTheShell();
    void unitNames();
};

namespace {

// Holds the result of one systemd-analyze run. exitCode stays -1 and output stays empty when the
// run does not finish, so a check for exitCode == 0 fails on a hang as on an error.
struct Tool
{
    int exitCode = -1;
    QString output;
};

// Merges stdout and stderr so that a failed check prints the tool's complaint. It waits at most
// 60000 ms; if the process does not finish or does not start, it returns the default Tool.
Tool systemdAnalyze(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"systemd-analyze"_s, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

void TestScheduleUnits::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(u"systemd-analyze"_s).isEmpty(),
             "systemd-analyze is needed (tools/deps.sh installs systemd)");
}

// Each row holds the command-line words, the OnCalendar expression they must yield, the five
// crontab fields and the German description.
void TestScheduleUnits::specs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("cron");
    QTest::addColumn<QString>("description");

    QTest::newRow("hourly") << QStringList{u"hourly"_s} << u"hourly"_s << u"0 * * * *"_s << u"stündlich"_s;
    // A time gives a calendar with seconds 00 and crontab fields in minute-hour order: 03:00
    // becomes "*-*-* 03:00:00" and "0 3 * * *".
    QTest::newRow("daily") << QStringList{u"daily"_s, u"03:00"_s} << u"*-*-* 03:00:00"_s << u"0 3 * * *"_s
                           << u"täglich 03:00"_s;
    // A one-digit hour is padded in the calendar and the description, but crontab keeps plain
    // numbers: 7:05 gives "07:05:00" and "5 7".
    QTest::newRow("daily, one digit hour") << QStringList{u"daily"_s, u"7:05"_s} << u"*-*-* 07:05:00"_s
                                           << u"5 7 * * *"_s << u"täglich 07:05"_s;
    // German day names are accepted; the calendar uses English abbreviations and cron uses day
    // numbers with Monday as 1, so Mo,Do becomes Mon,Thu and 1,4.
    QTest::newRow("weekly, German days") << QStringList{u"weekly"_s, u"Mo,Do"_s, u"03:00"_s}
                                         << u"Mon,Thu *-*-* 03:00:00"_s << u"0 3 * * 1,4"_s << u"Mo, Do 03:00"_s;
    // Days match in either case and either language. Output follows week order with Sunday last,
    // yet Sunday is cron day 0: so,Sat gives Sat,Sun and 6,0.
    QTest::newRow("weekly, Sunday is 0 for cron") << QStringList{u"weekly"_s, u"so,Sat"_s, u"23:59"_s}
                                                  << u"Sat,Sun *-*-* 23:59:00"_s << u"59 23 * * 6,0"_s
                                                  << u"Sa, So 23:59"_s;
}

void TestScheduleUnits::specs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, calendar);
    const auto spec = ScheduleSpec::fromArguments(arguments);
    QVERIFY(spec);
    QCOMPARE(spec->calendar(), calendar);
    // QTEST compares with the row's column by its name, so cron and description need no QFETCH.
    QTEST(spec->cronFields(), "cron");
    QTEST(spec->description(), "description");
    // fromCalendar must rebuild a spec equal to the one built from arguments, so a calendar read
    // back from a timer maps to the same schedule.
    QCOMPARE(ScheduleSpec::fromCalendar(calendar), spec);
    const Tool tool = systemdAnalyze({u"calendar"_s, calendar});
    QVERIFY2(tool.exitCode == 0, qPrintable(tool.output));
}

// fromArguments must refuse each of these: no words, an extra word, an unknown kind, a missing
// time, hour 24, a time without minutes, and an unknown or empty day.
void TestScheduleUnits::badSpecs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown kind") << QStringList{u"monthly"_s};
    QTest::newRow("daily without time") << QStringList{u"daily"_s};
    QTest::newRow("hour 24") << QStringList{u"daily"_s, u"24:00"_s};
    QTest::newRow("no minutes") << QStringList{u"daily"_s, u"3"_s};
    QTest::newRow("unknown day") << QStringList{u"weekly"_s, u"Mo,Xy"_s, u"03:00"_s};
    QTest::newRow("empty day") << QStringList{u"weekly"_s, u"Mo,"_s, u"03:00"_s};
    QTest::newRow("off with extra") << QStringList{u"off"_s, u"now"_s};
}

void TestScheduleUnits::badSpecs()
{
    QFETCH(QStringList, arguments);
    QString error;
    // A refusal also has to fill the error text.
    QVERIFY(!ScheduleSpec::fromArguments(arguments, &error));
    QVERIFY(!error.isEmpty());
}

// Job paths relative to a fresh tree, carrying blanks, umlauts, % and $ signs, quotes, backslashes
// and shell signs. One row turns persistent off, so both Persistent values get written.
void TestScheduleUnits::units_data()
{
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<bool>("persistent");
    QTest::newRow("plain") << QByteArray("jobs/usb.syn") << true;
    QTest::newRow("blanks") << QByteArray("my jobs/USB stick  backup.syn") << false;
    QTest::newRow("umlauts") << QByteArray("Aufträge/Sicherung Größe.syn") << true;
    QTest::newRow("specifier and variable signs") << QByteArray("100% $HOME ${x} %h.syn") << true;
    QTest::newRow("quotes and backslashes") << QByteArray("a \"quoted\" 'one' \\ back\\slash.syn") << true;
    QTest::newRow("semicolon and shell signs") << QByteArray("x ; rm -rf ~ & `id` |.syn") << true;
}

void TestScheduleUnits::units()
{
    QFETCH(QByteArray, job);
    QFETCH(bool, persistent);
    TreeFixture tree;
    QVERIFY(tree.file(job, "<Ordovix/>"));
    const QByteArray jobPath = tree.path(job);
    // defaultProtocol derives the protocol path from the job path; the test asks only that it end
    // in .rtf.
    const QByteArray protocol = ScheduleUnits::defaultProtocol(jobPath);
    QVERIFY(protocol.endsWith(".rtf"));
    // The running test binary gives an existing executable path, turned into bytes by encodeName.
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    ScheduleSpec spec = *ScheduleSpec::fromArguments({u"weekly"_s, u"Mo,Do"_s, u"03:00"_s});
    // persistent is a plain field, so setting it after parsing overrides what fromArguments chose.
    spec.persistent = persistent;

    QString error;
    const auto units = ScheduleUnits::make(program, jobPath, protocol, spec, &error);
    QVERIFY2(units, qPrintable(error));
    QVERIFY(units->name.startsWith(u"ordovix-"_s));
    // Each unit is written as a file named after the unit, with .service or .timer added, so that
    // systemd-analyze verify can read it.
    QVERIFY(tree.file("units/" + units->name.toUtf8() + ".service", units->service));
    QVERIFY(tree.file("units/" + units->name.toUtf8() + ".timer", units->timer));

    // systemd takes both files as they are.
    const QString folder = QFile::decodeName(tree.path("units"));
    const Tool tool = systemdAnalyze({u"verify"_s, u"--man=no"_s, folder + u'/' + units->name + u".service"_s,
                                      folder + u'/' + units->name + u".timer"_s});
    // A row passes only with exit code 0 and empty output, so a warning on exit 0 still fails it.
    // --man=no stops verify from looking up man pages named in the units.
    QVERIFY2(tool.exitCode == 0 && tool.output.trimmed().isEmpty(), qPrintable(tool.output));

    // What the service runs reads back to the same bytes.
    const auto command = ScheduleUnits::parseService(units->service);
    // Program, job and protocol must come back as the same bytes, so the quoting in ExecStart has
    // to be undone exactly for every row's path.
    QVERIFY(command);
    QCOMPARE(command->program, program);
    QCOMPARE(command->job, jobPath);
    QCOMPARE(command->protocol, protocol);
    QCOMPARE(ScheduleUnits::value(units->timer, u"OnCalendar"_s), spec.calendar());
    QCOMPARE(ScheduleUnits::value(units->timer, u"Persistent"_s), persistent ? u"true"_s : u"false"_s);
    QCOMPARE(ScheduleUnits::value(units->service, u"Nice"_s), u"10"_s);
    QCOMPARE(ScheduleUnits::value(units->service, u"IOSchedulingClass"_s), u"idle"_s);
}

// make and cronLine must refuse a path with bytes that are not UTF-8, a newline, or a tab.
void TestScheduleUnits::refusedPaths_data()
{
    QTest::addColumn<QByteArray>("job");
    QTest::newRow("not UTF-8") << QByteArray("/tmp/caf\xe9.syn");
    QTest::newRow("newline") << QByteArray("/tmp/two\nlines.syn");
    QTest::newRow("tab") << QByteArray("/tmp/a\tb.syn");
}

void TestScheduleUnits::refusedPaths()
{
    QFETCH(QByteArray, job);
    QString error;
    const ScheduleSpec spec = *ScheduleSpec::fromArguments({u"hourly"_s});
    // The refusal from make must begin with "Der Pfad "; cronLine only has to give some error.
    QVERIFY(!ScheduleUnits::make("/usr/bin/ordovix", job, "/tmp/p.rtf", spec, &error));
    QVERIFY(error.startsWith(u"Der Pfad "_s));
    error.clear();
    QVERIFY(!ScheduleUnits::cronLine("/usr/bin/ordovix", job, "/tmp/p.rtf", spec, &error));
    QVERIFY(!error.isEmpty());
}

// The crontab line's words, as the shell cron starts it splits them, are the program
// and its two arguments unchanged.
void TestScheduleUnits::cronLineSurvivesTheShell()
{
    // This path holds quotes, $, backquotes and %, which the shell or cron would otherwise change.
    const QByteArray job = "/tmp/a 'b' \"c\" $HOME `id` 50%.syn";
    const auto line = ScheduleUnits::cronLine("/usr/bin/ordovix", job, "/tmp/p r.rtf",
                                              *ScheduleSpec::fromArguments({u"daily"_s, u"03:00"_s}));
    QVERIFY(line);
    QVERIFY(line->startsWith(u"0 3 * * * nice -n 10 ionice -c 3 env ORDOVIX_STARTED_BY=schedule "_s));
    // section(' ', 5) drops the five time fields. section(' ', 8) below then drops the eight words
    // "nice -n 10 ionice -c 3 env ORDOVIX_STARTED_BY=schedule", leaving the program and its
    // arguments.
    QString command = line->section(u' ', 5);
    // cron gives "\%" to the shell as "%".
    command.replace(u"\\%"_s, u"%"_s);
    QProcess shell;
    // set -- makes the shell split the rest into $1 and so on, and printf prints each on its own
    // line, showing the exact words the shell would pass.
    shell.start(u"sh"_s, {u"-c"_s, u"set -- "_s + command.section(u' ', 8) + u"; printf '%s\\n' \"$@\""_s});
    QVERIFY(shell.waitForFinished());
    // The expected words are the program, /S followed by the job bytes, and /P followed by the
    // protocol, with the blank in "p r.rtf" kept inside one word. SkipEmptyParts drops the empty
    // piece after the last newline.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{u"/usr/bin/ordovix"_s, u"/S"_s + QString::fromUtf8(job), u"/P/tmp/p r.rtf"_s}));
}

void TestScheduleUnits::unitNames()
{
    // The same name in two folders gives two unit names; odd letters become "_".
    const QString a = ScheduleUnits::unitName("/a/Sicherung Größe.syn");
    // The same file name under /b must give a different name from the one under /a; the same path
    // asked twice must give the same name.
    const QString b = ScheduleUnits::unitName("/b/Sicherung Größe.syn");
    QVERIFY(a != b);
    QVERIFY(a.startsWith(u"ordovix-Sicherung_Gr_e-"_s));
    QCOMPARE(ScheduleUnits::unitName("/a/Sicherung Größe.syn"), a);
    const QRegularExpression allowed(u"^[A-Za-z0-9_-]+$"_s);
    // A file name made only of high bytes must still give a name of letters, digits, _ and - only.
    QVERIFY(allowed.match(ScheduleUnits::unitName("/x/\xff\xfe.syn")).hasMatch());
}

ORDOVIX_TEST_MAIN(TestScheduleUnits)
#include "tst_scheduleunits.moc"
