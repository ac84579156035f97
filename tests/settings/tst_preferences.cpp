/*
 * Checks how Preferences is stored in a real QSettings INI file below the test's XDG_CONFIG_HOME,
 * and how PreferencesFile guards that file. Each test starts with the file removed by init(). It
 * then either writes raw text with writeFile() and reads it through a fresh QSettings from
 * newSettings(), or writes a Preferences and inspects the bytes with fileContents().
 * Preferences::read returns the name of the value it failed on, or an empty string when nothing
 * failed. The later tests show that PreferencesFile neither reads nor rewrites an oversized file
 * or a fifo, and that a write drops every key it does not know.
 */
#include "messagetable.h"
#include "preferences.h"
#include "preferencesfile.h"
#include "testmain.h"

#include <QSettings>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The preferences in a real QSettings file in the test's XDG_CONFIG_HOME.
class TestPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void fileLocation();
    void firstStart();
    void roundTrip();
    void fileText();
    void readingOrder();
    void brokenValues_data();
    void brokenValues();
    void outOfRange_data();
    void outOfRange();
    void toolbarAndRecentFilesSkipQuietly();
    void recentFilesPastTheLastAreDeleted();
    void unusableFileIsLeftAlone_data();
    void unusableFileIsLeftAlone();
    void unknownValuesAreNotCarried();

private:
    // The file QSettings picks on this platform for the names used in newSettings();
    // fileLocation() checks that the two agree, so every helper here touches the same file the
    // code under test uses.
    static QString filePath()
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Tarvel/Ordovix.conf"_s;
    }
    // Replaces the whole file with the given bytes. The folder is created first because
    // XDG_CONFIG_HOME may still be empty in a fresh test environment.
    static void writeFile(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(filePath()).absolutePath());
        QFile file(filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.flush();
        // QSettings keeps a parsed file while its size and time stay: give each a new time.
        static int written = 0;
        // Each call moves the time one second further ahead: the first write gets now + 1 s, the
        // second now + 2 s. Two writes within the same second therefore still differ in time and
        // are parsed anew.
        file.setFileTime(QDateTime::currentDateTime().addSecs(++written), QFileDevice::FileModificationTime);
    }
    static QByteArray fileContents()
    {
        QFile file(filePath());
        // An absent or unreadable file gives empty bytes, so every contains() check on it then
        // fails rather than passing by accident.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static Preferences sample();
};

// Created on the heap so each test can scope it in a unique_ptr. Destroying a QSettings writes its
// pending changes, and the tests rely on that before they read the file back.
static QSettings *newSettings()
{
    return new QSettings(u"Tarvel"_s, MessageTable::text(1000));
}

void TestPreferences::init()
{
    // Every test starts from a first start unless it writes a file itself.
    QFile::remove(filePath());
}

// Every value is set away from its default. The strings hold leading and trailing blanks, commas,
// semicolons, quotes, backslashes and non-ASCII letters, so a round trip shows any value that is
// lost, swapped or escaped wrongly.
Preferences TestPreferences::sample()
{
    Preferences p;
    p.Path1 = u"/home/user/Dokumente"_s;
    p.Path2 = u" /media/stick ä "_s;
    p.FilterFile = u"*.txt, *.doc; a=b \"q\" back\\slash"_s;
    p.FilterFolder = u"a,b"_s;
    p.NonfilterFile = u""_s;
    p.NonfilterFolder = u"  blanks  "_s;
    p.FilterFileOn = true;
    p.FilterFolderOn = false;
    p.NonfilterFileOn = true;
    p.NonfilterFolderOn = true;
    p.FilterFileAll = true;
    p.FilterFolderAll = false;
    p.NonfilterFileAll = true;
    p.NonfilterFolderAll = false;
    p.Position1 = 300;
    p.Position2 = 120;
    p.Position3 = 140;
    p.Files = false;
    p.Overwrite = true;
    p.Folders = false;
    p.Selected = true;
    p.CopyAttributes = false;
    p.ResetArchive = true;
    p.Expertmode = true;
    p.Test = true;
    p.AutoProtokoll = true;
    p.Options = false;
    p.AttrFiA = 0;
    p.AttrFiR = 1;
    p.AttrFiH = 2;
    p.AttrFiS = 1;
    p.AttrFiC = 0;
    p.AttrFoA = 1;
    p.AttrFoR = 0;
    p.AttrFoH = 1;
    p.AttrFoS = 2;
    p.AttrFoC = 1;
    p.AllAttrFi = true;
    p.AllAttrFo = false;
    p.NoProtokoll = true;
    p.CreateFolders = false;
    p.InitialSYNOn = true;
    p.InitialSYN = u"start.syn"_s;
    p.AutoUpdate = true;
    p.StopAfterDel = true;
    p.StopAfterDelEver = true;
    p.AskLast = false;
    p.AskFull = true;
    p.OneHour = true;
    p.SndDel = u"/usr/share/sounds/del.wav"_s;
    p.SndEnd = u"end,1.wav"_s;
    p.SndDelX = 3;
    p.SndEndX = 1;
    p.SndDelI = 2;
    p.SndEndI = 1;
    p.LogProtokoll = 4;
    p.MediaCheck = true;
    p.KeepVersions = true;
    p.VersionsFolder = u"/media/b\u00fcro/alt, neu"_s;
    p.VersionsDays = 30;
    p.VersionsRuns = 7;
    p.VerifyCopies = true;
    p.TwoWayMemory = true;
    p.Width = 1100;
    p.Height = 700;
    p.Left = -20;
    p.Top = 40;
    p.State = 2;
    p.toolbar.Visible = true;
    p.toolbar.DockedTo = u"Dock3"_s;
    p.toolbar.LastDock = u"Dock3"_s;
    p.toolbar.DockRow = 0;
    p.toolbar.DockPos = 0;
    p.toolbar.FloatLeft = 10;
    p.toolbar.FloatTop = 20;
    // Nine bytes including a NUL and 0xff; the length is given explicitly so the NUL does not end
    // the array early.
    p.toolbar.QtState = QByteArray("\x00\x01state\xff", 9);
    p.recentFiles = {u"/a/one.syn"_s, u"/b/t&wo.syn"_s};
    return p;
}

void TestPreferences::fileLocation()
{
    std::unique_ptr<QSettings> s(newSettings());
    QCOMPARE(s->fileName(), filePath());
    QCOMPARE(s->format(), QSettings::NativeFormat);
}

void TestPreferences::firstStart()
{
    std::unique_ptr<QSettings> s(newSettings());
    Preferences p;
    // An empty result means no value failed. With no file at all every value stays unset, so the
    // result equals a default-constructed Preferences.
    QCOMPARE(p.read(*s), QString());
    QCOMPARE(p, Preferences());
    QVERIFY(p.recentFiles.isEmpty());
}

void TestPreferences::roundTrip()
{
    const Preferences written = sample();
    {
        std::unique_ptr<QSettings> s(newSettings());
        written.write(*s);
        // sync() writes the file now, so status() can report a failed write. The block then ends
        // this instance before a second one reads the file.
        s->sync();
        QCOMPARE(s->status(), QSettings::NoError);
    }
    std::unique_ptr<QSettings> s(newSettings());
    Preferences read;
    QCOMPARE(read.read(*s), QString());
    // Equality covers every value, the toolbar and the recent files, so any value lost or mixed up
    // on the way fails here.
    QCOMPARE(read, written);
}

void TestPreferences::fileText()
{
    Preferences p = sample();
    {
        std::unique_ptr<QSettings> s(newSettings());
        p.write(*s);
    }
    const QByteArray text = fileContents();
    // Booleans as 1/0, numbers in decimal, groups as named.
    QVERIFY(text.contains("[General]"));
    QVERIFY(text.contains("\nFiles=0\n"));
    QVERIFY(text.contains("\nOverwrite=1\n"));
    QVERIFY(text.contains("\nPosition1=300\n"));
    QVERIFY(text.contains("\nLeft=-20\n"));
    QVERIFY(text.contains("[Window]"));
    QVERIFY(text.contains("[MRUList]"));
    // The toolbar values lie in a Toolbar1 subgroup that carries revision 2000.
    // toolbarAndRecentFilesSkipQuietly shows that another revision makes read() ignore the docking
    // values.
    QVERIFY(text.contains("Toolbar1\\Rev=2000"));
    // No boolean is written as a word; brokenValues shows that read() rejects "true".
    QVERIFY(!text.contains("true"));
    // All 63 values (the six newer job options last), each once.
    for (const QString &name : Preferences::valueNames())
        QVERIFY2(text.contains("\n" + name.toLatin1() + "="), qPrintable(name));
    // valueNames() and readingOrder() both hold 63 names.
    QCOMPARE(Preferences::valueNames().size(), 63);
    QVERIFY(text.contains("\nVersionsRuns=7\n"));
    QVERIFY(text.contains("\nTwoWayMemory=1\n"));
    // Absent values are written as their defaults.
    Preferences empty;
    {
        std::unique_ptr<QSettings> s(newSettings());
        // clear() removes what the first write left, so the file holds only what an empty
        // Preferences writes.
        s->clear();
        empty.write(*s);
    }
    const QByteArray defaults = fileContents();
    QVERIFY(defaults.contains("\nFiles=1\n"));
    QVERIFY(defaults.contains("\nAttrFoC=2\n"));
    QVERIFY(defaults.contains("\nSndDelX=2\n"));
    QVERIFY(defaults.contains("\nOptions=1\n"));
    // Unset General values are written as their defaults: Files 1, AttrFoC 2, SndDelX 2 and
    // Options 1. An empty Preferences, however, writes no [Window] group at all.
    QVERIFY(!defaults.contains("[Window]"));
}

void TestPreferences::readingOrder()
{
    // read() goes through the values in readingOrder(). That order is valueNames() with exactly
    // two names moved: Selected sits right after ResetArchive and InitialSYNOn right after
    // InitialSYN. Each filter text is read before its On switch.
    const QStringList order = Preferences::readingOrder();
    QCOMPARE(order.size(), 63);
    QCOMPARE(order.indexOf(u"Selected"_s), order.indexOf(u"ResetArchive"_s) + 1);
    QCOMPARE(order.indexOf(u"InitialSYNOn"_s), order.indexOf(u"InitialSYN"_s) + 1);
    QVERIFY(order.indexOf(u"FilterFile"_s) < order.indexOf(u"FilterFileOn"_s));
    QVERIFY(order.indexOf(u"NonfilterFolder"_s) < order.indexOf(u"NonfilterFolderOn"_s));
    QStringList rest = order;
    rest.removeAll(u"Selected"_s);
    rest.removeAll(u"InitialSYNOn"_s);
    QStringList table = Preferences::valueNames();
    table.removeAll(u"Selected"_s);
    table.removeAll(u"InitialSYNOn"_s);
    QCOMPARE(rest, table);
}

// Each row is one line read() cannot take and the value name it must report. A number beyond int
// range, an unquoted comma (which QSettings reads as a list) and an @ByteArray value in place of a
// text all count as broken.
void TestPreferences::brokenValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("failed");
    QTest::newRow("bool as word") << QByteArray("Files=true") << u"Files"_s;
    QTest::newRow("bool empty") << QByteArray("Files=") << u"Files"_s;
    QTest::newRow("three-state text") << QByteArray("AttrFiA=abc") << u"AttrFiA"_s;
    QTest::newRow("number too large") << QByteArray("Position1=99999999999") << u"Position1"_s;
    QTest::newRow("unquoted comma") << QByteArray("FilterFile=a,b") << u"FilterFile"_s;
    QTest::newRow("bytes for a text") << QByteArray("Path1=@ByteArray(x)") << u"Path1"_s;
    QTest::newRow("window number") << QByteArray("[Window]\nWidth=wide") << u"Width"_s;
}

void TestPreferences::brokenValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, failed);
    // Values before and after the broken one; only those before it are taken.
    QByteArray text = "[General]\nPath2=/srv\nFilterFolder=keep\nMediaCheck=1\nLogProtokoll=3\n";
    // A [Window] line goes in front, as its own group ahead of [General]. Any other line goes
    // right after FilterFolder, so it lies between the values read before it and MediaCheck and
    // LogProtokoll after it.
    if (line.startsWith('['))
        text = line + "\n" + text;
    else
        text.replace("FilterFolder=keep\n", "FilterFolder=keep\n" + line + "\n");
    text += "[MRUList]\nMRU1=/x/a.syn\n";
    writeFile(text);
    std::unique_ptr<QSettings> s(newSettings());
    Preferences p;
    QCOMPARE(p.read(*s), failed);
    const QStringList order = Preferences::readingOrder();
    const bool windowFailed = line.startsWith('[');
    // Outside [Window], Path2 and FilterFolder keep their values only when they come before the
    // failed value in reading order. A failure in [Window] leaves both of them unset.
    QCOMPARE(p.Path2.has_value(), !windowFailed && order.indexOf(u"Path2"_s) < order.indexOf(failed));
    QCOMPARE(p.FilterFolder.has_value(), !windowFailed && order.indexOf(u"FilterFolder"_s) < order.indexOf(failed));
    // None of these failures leaves MediaCheck or LogProtokoll set, although both lines are
    // present in the file.
    QVERIFY(!p.MediaCheck.has_value());
    QVERIFY(!p.LogProtokoll.has_value());
    // Recent files come all the same.
    QCOMPARE(p.recentFiles, QStringList{u"/x/a.syn"_s});
}

// Each row holds numbers that parse but lie outside the value's range. sample() stays inside these
// ranges: three-state values from 0 to 2, SndDelX at 3, SndEndI at 1 and LogProtokoll at 4.
void TestPreferences::outOfRange_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("three-state") << QByteArray("AttrFoS=3");
    QTest::newRow("negative three-state") << QByteArray("AttrFiA=-1");
    QTest::newRow("sound condition") << QByteArray("SndDelX=4");
    QTest::newRow("sound choice") << QByteArray("SndEndI=3");
    QTest::newRow("log choice") << QByteArray("LogProtokoll=6");
}

void TestPreferences::outOfRange()
{
    QFETCH(QByteArray, line);
    writeFile("[General]\n" + line + "\nMediaCheck=1\n[Window]\nState=7\nWidth=900\n");
    std::unique_ptr<QSettings> s(newSettings());
    Preferences p;
    // An out-of-range number is not a failure: read() returns empty and leaves that value unset.
    // The out-of-range State=7 is dropped the same way, and reading goes on to Width and
    // MediaCheck.
    QCOMPARE(p.read(*s), QString());
    // Left at the default, and reading went on.
    QVERIFY(!p.AttrFoS && !p.AttrFiA && !p.SndDelX && !p.SndEndI && !p.LogProtokoll);
    QVERIFY(!p.State);
    QCOMPARE(p.Width, 900);
    QCOMPARE(p.MediaCheck, true);
}

// Broken toolbar and recent-file entries are skipped without failing read(). Visible=x and a
// QtState without @ByteArray stay unset, while DockedTo is still read. The empty, byte-array and
// comma-list MRU entries are dropped, and so is MRU30. MRU1 and MRU5 remain, in order, and the
// [General] group after these groups is still read.
void TestPreferences::toolbarAndRecentFilesSkipQuietly()
{
    writeFile("[Toolbars]\nToolbar1\\Rev=2000\nToolbar1\\Visible=x\nToolbar1\\DockedTo=Dock4\n"
              "Toolbar1\\QtState=plain\n"
              "[MRUList]\nMRU1=/a.syn\nMRU2=\nMRU3=@ByteArray(b)\nMRU4=c,d\nMRU5=/e.syn\nMRU30=/f.syn\n"
              "[General]\nFiles=0\n");
    std::unique_ptr<QSettings> s(newSettings());
    Preferences p;
    QCOMPARE(p.read(*s), QString());
    QCOMPARE(p.toolbar.DockedTo, u"Dock4"_s);
    QVERIFY(!p.toolbar.Visible);
    QVERIFY(!p.toolbar.QtState);
    QCOMPARE(p.recentFiles, (QStringList{u"/a.syn"_s, u"/e.syn"_s}));
    QCOMPARE(p.Files, false);

    // Another revision: the docking values are not read.
    writeFile("[Toolbars]\nToolbar1\\Rev=1999\nToolbar1\\DockedTo=Dock4\n");
    std::unique_ptr<QSettings> other(newSettings());
    Preferences q;
    QCOMPARE(q.read(*other), QString());
    // Revision 1999 is not 2000, so DockedTo stays unset even though the key is present.
    QVERIFY(!q.toolbar.DockedTo);
}

// Writing a shorter list must remove the MRU keys left over from a longer earlier list. After 25
// entries and then one, only MRU1 may remain in the group.
void TestPreferences::recentFilesPastTheLastAreDeleted()
{
    Preferences p;
    for (int i = 1; i <= 25; ++i)
        p.recentFiles << u"/f%1.syn"_s.arg(i);
    {
        std::unique_ptr<QSettings> s(newSettings());
        p.write(*s);
    }
    p.recentFiles = {u"/only.syn"_s};
    {
        std::unique_ptr<QSettings> s(newSettings());
        p.write(*s);
    }
    std::unique_ptr<QSettings> s(newSettings());
    s->beginGroup(u"MRUList"_s);
    QCOMPARE(s->childKeys(), QStringList{u"MRU1"_s});
}

ORDOVIX_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"

void TestPreferences::unusableFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("kind"); // "large", "fifo", "cap" (exactly 1 MiB)
    QTest::addColumn<bool>("refused");
    // MaxSize is the limit: a file of exactly MaxSize bytes is read, while one byte more is
    // refused like a fifo.
    QTest::newRow("above the cap") << QByteArray("large") << true;
    QTest::newRow("a fifo") << QByteArray("fifo") << true;
    QTest::newRow("exactly the cap") << QByteArray("cap") << false;
}

void TestPreferences::unusableFileIsLeftAlone()
{
    // A huge file would be read whole at every start and written back at every close;
    // a fifo would block the start. Neither is read nor overwritten.
    QFETCH(QByteArray, kind);
    QFETCH(bool, refused);
    PreferencesFile file;
    // PreferencesFile works on the same file that QSettings uses for these names.
    QCOMPARE(file.path(), QSettings(u"Tarvel"_s, MessageTable::text(1000)).fileName());
    // The name must be free before mkfifo can create it.
    QFile::remove(filePath());
    QByteArray text = "[General]\nFiles=0\nPath1=/stored\n";
    if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(filePath()).constData(), 0600) == 0);
    } else {
        // The Filler line pads the text to exactly size bytes. "Filler=" takes 7 bytes and the
        // newline 1, hence the minus 8. The 32-byte text plus 7 + (size - 40) + 1 bytes gives
        // size.
        const qsizetype size = PreferencesFile::MaxSize + (kind == "large" ? 1 : 0);
        text += "Filler=" + QByteArray(size - text.size() - 8, 'x') + '\n';
        QCOMPARE(text.size(), size);
        writeFile(text);
    }

    Preferences p;
    // read() returns empty even when it refuses the file; only refused() tells the cases apart. A
    // refused file leaves every value unset, so Files and Path1 stay empty.
    QCOMPARE(file.read(p), QString());
    QCOMPARE(file.refused(), refused);
    QCOMPARE(p.Files, refused ? std::optional<bool>() : std::optional<bool>(false));
    QCOMPARE(p.Path1, refused ? std::optional<QString>() : std::optional<QString>(u"/stored"_s));

    p.Files = true;
    // Writing over a refused file is Skipped: the fifo stays a fifo and the oversized bytes stay
    // exactly as they were. A readable file is rewritten with the changed Files value.
    QCOMPARE(file.write(p), refused ? PreferencesFile::WriteResult::Skipped : PreferencesFile::WriteResult::Written);
    if (kind == "fifo") {
        QVERIFY(QFileInfo::exists(filePath()) && !QFileInfo(filePath()).isFile()); // still the fifo
        QFile::remove(filePath());
    } else if (refused) {
        QCOMPARE(fileContents(), text);
    } else {
        QVERIFY(fileContents().contains("Files=1"));
        QVERIFY(!fileContents().contains("Filler")); // see unknownValuesAreNotCarried
    }
}

void TestPreferences::unknownValuesAreNotCarried()
{
    // Values no version of the window knows (or no longer knows) go at the next close;
    // every known one is written again.
    writeFile("[General]\nFiles=0\nOldOption=1\n[Gone]\nA=1\n[MRUList]\nMRU1=/a.syn\nMRU30=/x.syn\n"
              "[Window]\nWidth=800\nOld=3\n");
    PreferencesFile file;
    Preferences p;
    QCOMPARE(file.read(p), QString());
    QVERIFY(!file.refused());
    // write() builds the file anew from the known values. The unknown key, the whole [Gone] group,
    // MRU30 and the unknown [Window] key are therefore gone. Path1 appears because every known
    // value is written, even at its default.
    QCOMPARE(file.write(p), PreferencesFile::WriteResult::Written);
    const QByteArray text = fileContents();
    for (const char *gone : {"OldOption", "[Gone]", "MRU30", "Old="})
        QVERIFY2(!text.contains(gone), gone);
    for (const char *kept : {"Files=0", "MRU1=/a.syn", "Width=800", "Path1="})
        QVERIFY2(text.contains(kept), kept);

    // What was known reads back the same (absent values now stand as their defaults).
    Preferences again;
    // A fresh PreferencesFile reads the rewritten file with no failure, and the known values come
    // back as written.
    QCOMPARE(PreferencesFile().read(again), QString());
    QCOMPARE(again.Files, std::optional<bool>(false));
    QCOMPARE(again.Width, std::optional<int>(800));
    QCOMPARE(again.recentFiles, QStringList{u"/a.syn"_s});
}
