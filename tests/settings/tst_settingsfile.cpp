/*
 * Checks SettingsFile, which saves the sync options and both pane folders of a
 * MemorySettingsTarget to an XML job file and loads them back. A save writes a fixed byte layout
 * with CRLF line ends and a SYN-Drive element that names the mount point of the saved file. A load
 * parses leniently, applies only the options a file stores, checks the folders, and reports
 * through notices, warnings or, in batch mode, protocol lines and an RTF protocol file.
 * VolumeFileSystem makes ordinary folders act as volumes, so moving a job file between volumes can
 * be tested without mounting. storedSample(), otherSample() and merged() build options that show
 * exactly which ones a load changed.
 */
#include "localfilesystem.h"
#include "memorysettingstarget.h"
#include "messagetable.h"
#include "protocolfile.h"
#include "settingsfile.h"
#include "testmain.h"
#include "tmpfsmounts.h"

#include <QSaveFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Notice = MemorySettingsTarget::Notice;
using NoticeType = SettingsTarget::NoticeType;

namespace {

// True for the folder itself or anything inside it; the added slash keeps /volAB from counting as
// inside /volA.
bool below(const QByteArray &path, const QByteArray &folder)
{
    return path == folder || path.startsWith(folder + '/');
}

// The local file system with pretended volumes: folders listed in `volumes` count
// as mount points, and `fixedMount` (when set) is the mount point of everything.
class VolumeFileSystem : public LocalFileSystem
{
public:
    QList<QByteArray> volumes;
    QByteArray fixedMount;

    // The longest listed volume that contains the resolved path wins, so a nested volume beats its
    // parent. A path that cannot be resolved gives an empty mount point, and a path under no
    // listed volume falls back to the real lookup.
    QByteArray mountPoint(const QByteArray &path) override
    {
        // fixedMount applies even to paths that do not exist, which lets the golden tests store
        // folders such as /media/stick that are not on this machine.
        if (!fixedMount.isEmpty())
            return fixedMount;
        const QByteArray resolved = canonicalPath(path);
        if (resolved.isEmpty())
            return {};
        QByteArray best;
        for (const QByteArray &volume : volumes) {
            if (below(resolved, volume) && volume.size() > best.size())
                best = volume;
        }
        return best.isEmpty() ? LocalFileSystem::mountPoint(path) : best;
    }
};

// Every stored option away from its default, in a pattern that shows mix-ups.
SyncOptions storedSample()
{
    SyncOptions o;
    o.FilterFile = u"*.doc;*.txt"_s;
    o.FilterFolder = u"Projekte"_s;
    o.NonfilterFile = u"~$*;*.tmp"_s;
    // Ampersand, apostrophe, quotes and angle brackets, all of which must be escaped in XML and
    // restored on load.
    o.NonfilterFolder = u"Tom & Jerry's \"<alt>\""_s;
    o.FilterFileOn = true;
    o.FilterFolderOn = false;
    o.NonfilterFileOn = true;
    o.NonfilterFolderOn = false;
    o.FilterFileAll = false;
    o.FilterFolderAll = true;
    o.NonfilterFileAll = true;
    o.NonfilterFolderAll = false;
    o.Files = true;
    o.Overwrite = false;
    o.Folders = true;
    o.Selected = true;
    o.CopyAttributes = false;
    o.ResetArchive = true;
    o.OneHour = true;
    o.AttrFiA = 0;
    o.AttrFiR = 1;
    o.AttrFiH = 2;
    o.AttrFiS = 0;
    o.AttrFiC = 1;
    o.AttrFoA = 1;
    o.AttrFoR = 2;
    o.AttrFoH = 0;
    o.AttrFoS = 1;
    o.AttrFoC = 2;
    o.AttrFiAll = true;
    o.AttrFoAll = false;
    o.CreateFolders = false;
    return o;
}

// The opposite of every stored option of storedSample(), and the options that a
// settings file never touches set away from their start values.
SyncOptions otherSample()
{
    SyncOptions o = storedSample();
    o.FilterFile = u"alt1"_s;
    o.FilterFolder = u"alt2"_s;
    o.NonfilterFile = u"alt3"_s;
    o.NonfilterFolder = u"alt4"_s;
    // Flips every boolean, TwoWayMemory included, so each one differs from the value in
    // storedSample().
    for (bool *b : {&o.FilterFileOn, &o.FilterFolderOn, &o.NonfilterFileOn, &o.NonfilterFolderOn,
                    &o.FilterFileAll, &o.FilterFolderAll, &o.NonfilterFileAll, &o.NonfilterFolderAll,
                    &o.Files, &o.Overwrite, &o.Folders, &o.Selected, &o.CopyAttributes,
                    &o.ResetArchive, &o.OneHour, &o.AttrFiAll, &o.AttrFoAll, &o.CreateFolders,
                    &o.TwoWayMemory})
        *b = !*b;
    // (t + 1) % 3 turns 0 into 1, 1 into 2 and 2 into 0, so no three-state value keeps its value
    // from storedSample().
    for (int *t : {&o.AttrFiA, &o.AttrFiR, &o.AttrFiH, &o.AttrFiS, &o.AttrFiC,
                   &o.AttrFoA, &o.AttrFoR, &o.AttrFoH, &o.AttrFoS, &o.AttrFoC})
        *t = (*t + 1) % 3;
    // These options are not stored in a settings file. They are set away from their defaults so
    // that a load that touched them would show in the comparison.
    o.Delete = true;
    o.RecycleBin = false;
    o.StopAfterDel = true;
    o.StopAfterDelEver = true;
    o.Test = true;
    o.NoProtokoll = true;
    o.LogProtokoll = 4;
    o.AskLast = true;
    o.AfterSyncAction = 3;
    return o;
}

// The options a settings file stores, taken from `stored`; all others from `rest`.
SyncOptions merged(const SyncOptions &stored, const SyncOptions &rest)
{
    SyncOptions o = rest;
    o.TwoWayMemory = stored.TwoWayMemory;
    o.FilterFile = stored.FilterFile;
    o.FilterFolder = stored.FilterFolder;
    o.NonfilterFile = stored.NonfilterFile;
    o.NonfilterFolder = stored.NonfilterFolder;
    o.FilterFileOn = stored.FilterFileOn;
    o.FilterFolderOn = stored.FilterFolderOn;
    o.NonfilterFileOn = stored.NonfilterFileOn;
    o.NonfilterFolderOn = stored.NonfilterFolderOn;
    o.FilterFileAll = stored.FilterFileAll;
    o.FilterFolderAll = stored.FilterFolderAll;
    o.NonfilterFileAll = stored.NonfilterFileAll;
    o.NonfilterFolderAll = stored.NonfilterFolderAll;
    o.Files = stored.Files;
    o.Overwrite = stored.Overwrite;
    o.Folders = stored.Folders;
    o.Selected = stored.Selected;
    o.CopyAttributes = stored.CopyAttributes;
    o.ResetArchive = stored.ResetArchive;
    o.OneHour = stored.OneHour;
    o.AttrFiA = stored.AttrFiA;
    o.AttrFiR = stored.AttrFiR;
    o.AttrFiH = stored.AttrFiH;
    o.AttrFiS = stored.AttrFiS;
    o.AttrFiC = stored.AttrFiC;
    o.AttrFoA = stored.AttrFoA;
    o.AttrFoR = stored.AttrFoR;
    o.AttrFoH = stored.AttrFoH;
    o.AttrFoS = stored.AttrFoS;
    o.AttrFoC = stored.AttrFoC;
    o.AttrFiAll = stored.AttrFiAll;
    o.AttrFoAll = stored.AttrFoAll;
    o.CreateFolders = stored.CreateFolders;
    return o;
}

// A marker no test file holds stands for an unreadable file, so a comparison fails instead of
// matching empty bytes.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QSaveFile writes a temporary file and renames it on commit, so the file is complete when this
// returns true. A short write or a failed commit returns false.
bool writeAll(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A settings file around the given lines of Set_0 (LF line ends, as typed by hand).
QByteArray fileWithSet(const QByteArray &setLines, const QByteArray &version = "102")
{
    // Version 102 is the default. Versions 100 and 102 load in these tests, while 99 gives message
    // 1046.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Ordovix>\n  <Version>" + version
        + "</Version>\n  <Set_Count>1</Set_Count>\n  <Set_0>\n" + setLines + "  </Set_0>\n</Ordovix>\n";
}

// Four blanks and LF. The value is inserted unescaped, so tests can place raw entities and broken
// text.
QByteArray element(const QByteArray &name, const QByteArray &value)
{
    return "    <" + name + ">" + value + "</" + name + ">\n";
}

// Gives the line texts, so a batch protocol can be compared with a message split at its line ends.
QStringList protocolTexts(Protocol &protocol)
{
    QStringList texts;
    for (const ProtocolLine &line : protocol.lines())
        texts.append(line.text);
    return texts;
}

} // namespace

// Readable failure output for QCOMPARE.
char *toString(const SyncOptions &o)
{
    QString text = u"Filter[%1|%2|%3|%4] On[%5%6%7%8] All[%9%10%11%12]"_s
                       .arg(o.FilterFile, o.FilterFolder, o.NonfilterFile, o.NonfilterFolder)
                       .arg(o.FilterFileOn).arg(o.FilterFolderOn).arg(o.NonfilterFileOn).arg(o.NonfilterFolderOn)
                       .arg(o.FilterFileAll).arg(o.FilterFolderAll).arg(o.NonfilterFileAll).arg(o.NonfilterFolderAll);
    text += u" Files%1 Overwrite%2 Folders%3 Create%4 Selected%5 Attr%6 Reset%7 OneHour%8"_s
                .arg(o.Files).arg(o.Overwrite).arg(o.Folders).arg(o.CreateFolders).arg(o.Selected)
                .arg(o.CopyAttributes).arg(o.ResetArchive).arg(o.OneHour);
    text += u" Fi[%1%2%3%4%5 all%6] Fo[%7%8%9%10%11 all%12]"_s
                .arg(o.AttrFiA).arg(o.AttrFiR).arg(o.AttrFiH).arg(o.AttrFiS).arg(o.AttrFiC).arg(o.AttrFiAll)
                .arg(o.AttrFoA).arg(o.AttrFoR).arg(o.AttrFoH).arg(o.AttrFoS).arg(o.AttrFoC).arg(o.AttrFoAll);
    text += u" Delete%1 Bin%2 Stop%3/%4 Test%5 NoProt%6 Log%7 AskLast%8 After%9"_s
                .arg(o.Delete).arg(o.RecycleBin).arg(o.StopAfterDel).arg(o.StopAfterDelEver).arg(o.Test)
                .arg(o.NoProtokoll).arg(o.LogProtokoll).arg(o.AskLast).arg(o.AfterSyncAction);
    text += u" Memory%1"_s.arg(o.TwoWayMemory);
    // Gives the char* that QCOMPARE prints for the failed pair and then frees.
    return QTest::toString(text);
}

char *toString(const MemorySettingsTarget::Notice &n)
{
    return QTest::toString(u"notice %1 type %2"_s.arg(n.messageId).arg(int(n.type)));
}

// Each test function gets its own temporary folder, created in init() and removed in cleanup().
// m_fs keeps any pretended volumes until the next init() clears them.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void goldenFile();
    void twoWayMemoryElement();
    void synDriveIsTheMountPointOfTheSavedFile();
    void newerOptionsOnlyWhenSet();
    void saveReplacesAtomically();
    void saveFailureChangesNothing_data();
    void saveFailureChangesNothing();
    void saveOnFullDiskKeepsTheOldFile();
    void roundTrip_data();
    void roundTrip();
    void programFileEditedByHandLoads();
    void handWrittenFileLoads();
    void entities();
    void minimalFile();
    void failures_data();
    void failures();
    void batchProtocolFile();
    void batchProtocolFileUnwritable();
    void notNumericAttributeKeepsEarlierOptions();
    void outOfRangeThreeState_data();
    void outOfRangeThreeState();
    void rightFolderMissingOnPresentVolume();
    void missingLeftFolder();
    void relativePathsCountAsMissing();
    void pathsWithRunsOfSlashes();
    void pathsLongerThanTheSystemTakes();
    void sizeLimit();
    void selectedIgnoredInBatchMode();
    void driveDynamisation_data();
    void driveDynamisation();
    void driveDynamisationOnMountedVolumes();
    void caption();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Builds on the canonical root, so expected folders match the resolved paths a load stores,
    // and names that are not UTF-8 can be used.
    QByteArray bytePath(const QByteArray &name) const { return m_root + '/' + name; }
    // A failed create only warns; the test's own folderExists or load checks then fail.
    QByteArray makeFolder(const QByteArray &name);
    // A target with both panes on real folders and otherSample() options.
    void prepareTarget(MemorySettingsTarget &target);

    std::unique_ptr<QTemporaryDir> m_dir;
    // m_fs resolves this once per test. The temporary path may itself lead through a link, which a
    // load would resolve.
    QByteArray m_root; // canonical path of m_dir
    VolumeFileSystem m_fs;
};

void TestSettingsFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // An empty result means the folder could not be resolved, which would make every byte path
    // wrong.
    m_root = m_fs.canonicalPath(QFile::encodeName(m_dir->path()));
    QVERIFY(!m_root.isEmpty());
    // Clears the pretended volumes and any fixed mount left by the previous test.
    m_fs.volumes.clear();
    m_fs.fixedMount.clear();
}

void TestSettingsFile::cleanup()
{
    // Names that are not UTF-8 are beyond QDir: remove the tree by its bytes.
    QVERIFY(m_fs.removePermanently(m_root));
    m_dir.reset();
}

QByteArray TestSettingsFile::makeFolder(const QByteArray &name)
{
    const QByteArray folder = bytePath(name);
    if (!m_fs.createFolders(folder))
        qWarning("cannot create %s", folder.constData());
    return folder;
}

void TestSettingsFile::prepareTarget(MemorySettingsTarget &target)
{
    // Real earlier folders and stale missing-folder names, so a load that keeps, replaces or
    // clears each of them shows.
    target.setOptions(otherSample());
    target.setLeftFolder(makeFolder("previousLeft"));
    target.setRightFolder(makeFolder("previousRight"));
    target.setMissingLeftFolder("stale-left");
    target.setMissingRightFolder("stale-right");
}

// Saves a fixed set of options and folders and compares the result byte for byte with golden.syn,
// which has 42 CRLF line ends. The fixed mount makes the SYN-Drive element the same on every
// machine.
void TestSettingsFile::goldenFile()
{
    MemorySettingsTarget target;
    target.setOptions(merged(storedSample(), otherSample())); // unstored options must not show
    target.setLeftFolder("/home/j\xC3\xBCrgen/Dokumente");
    target.setRightFolder("/media/stick/Sicherung");
    m_fs.fixedMount = "/media/stick";
    SettingsFile settings(target, m_fs);

    const QString fileName = path(u"Sicherung.syn"_s);
    // A successful save records the file name in the target and builds the caption from the file's
    // name alone.
    QVERIFY(settings.SaveSettingsFile(fileName));
    const QByteArray golden = readAll(QFINDTESTDATA("golden.syn"));
    QCOMPARE(golden.count("\r\n"), 42);
    QCOMPARE(readAll(fileName), golden);
    QCOMPARE(target.settingsFileName(), fileName);
    QCOMPARE(target.caption(), u"Ordovix 4.6 - [Sicherung.syn]"_s);
    QVERIFY(target.fileErrors().isEmpty());

    // Saving with an empty name does nothing.
    MemorySettingsTarget untouched;
    SettingsFile other(untouched, m_fs);
    // An empty name returns false without reporting a file error and without setting a file name.
    QVERIFY(!other.SaveSettingsFile(QString()));
    QVERIFY(untouched.settingsFileName().isEmpty());
    QVERIFY(untouched.fileErrors().isEmpty());
}

// The memory of runs in both directions is one element after the known ones, written
// only when on: the golden file (without it) stays byte for byte as it was.
void TestSettingsFile::twoWayMemoryElement()
{
    MemorySettingsTarget target;
    SyncOptions options = merged(storedSample(), otherSample());
    options.TwoWayMemory = true;
    target.setOptions(options);
    target.setLeftFolder("/home/j\xC3\xBCrgen/Dokumente");
    target.setRightFolder("/media/stick/Sicherung");
    m_fs.fixedMount = "/media/stick";
    const QString fileName = path(u"Beide.syn"_s);
    QVERIFY(SettingsFile(target, m_fs).SaveSettingsFile(fileName));
    QByteArray expected = readAll(QFINDTESTDATA("golden.syn"));
    // The new element follows CreateFolders, the last element of golden.syn; every other byte
    // stays unchanged.
    expected.replace("    <CreateFolders>0</CreateFolders>\r\n",
                     "    <CreateFolders>0</CreateFolders>\r\n    <TwoWayMemory>1</TwoWayMemory>\r\n");
    QCOMPARE(readAll(fileName), expected);

    // Read back on; a file without the element leaves it off, also over an earlier on.
    const QByteArray left = makeFolder("l");
    const QByteArray right = makeFolder("r");
    MemorySettingsTarget reader;
    reader.setLeftFolder(left);
    reader.setRightFolder(right);
    target.setLeftFolder(left);
    target.setRightFolder(right);
    // Saved again with real folders, so the load below finds both panes present and raises no
    // missing-folder warning.
    QVERIFY(SettingsFile(target, m_fs).SaveSettingsFile(fileName));
    // The flags after the file name are batch mode, silent and drive dynamisation, as failures()
    // and driveDynamisation() use them; this load is silent.
    QVERIFY(SettingsFile(reader, m_fs).LoadSettingsFile(fileName, false, true, false));
    QVERIFY(reader.options().TwoWayMemory);
    options.TwoWayMemory = false;
    target.setOptions(options);
    QVERIFY(SettingsFile(target, m_fs).SaveSettingsFile(fileName));
    QVERIFY(!readAll(fileName).contains("TwoWayMemory"));
    // The reader still had TwoWayMemory on from the previous load. A file without the element
    // turns it off, so a missing element means off, not unchanged.
    QVERIFY(SettingsFile(reader, m_fs).LoadSettingsFile(fileName, false, true, false));
    QVERIFY(!reader.options().TwoWayMemory);
}

void TestSettingsFile::newerOptionsOnlyWhenSet()
{
    // A file without them keeps its exact bytes through load and save.
    const QByteArray golden = readAll(QFINDTESTDATA("golden.syn"));
    const QString fileName = path(u"Sicherung.syn"_s);
    QVERIFY(writeAll(fileName, golden));
    MemorySettingsTarget target;
    SyncOptions before;
    before.KeepVersions = true; // what the window had: the file's absence resets it
    before.VersionsDays = 9;
    target.setOptions(before);
    m_fs.fixedMount = "/media/stick";
    SettingsFile settings(target, m_fs);
    settings.LoadSettingsFile(fileName, false, true, false);
    // Newer options absent from the file fall back to their defaults, so KeepVersions is off and
    // VersionsDays is 0 even though the target had them set.
    QCOMPARE(target.options().KeepVersions, false);
    QCOMPARE(target.options().VersionsDays, 0);
    target.setLeftFolder("/home/j\xC3\xBCrgen/Dokumente");
    target.setRightFolder("/media/stick/Sicherung");
    // With the golden folders and fixed mount, and every newer option at its default, the save
    // reproduces golden.syn exactly.
    QVERIFY(settings.SaveSettingsFile(fileName));
    QCOMPARE(readAll(fileName), golden);

    // Set ones follow the known elements, each only when it differs from its default.
    SyncOptions o = target.options();
    o.KeepVersions = true;
    o.VersionsFolder = u"/mnt/b\u00fcro & <alt>"_s;
    o.VersionsRuns = 12;
    o.VerifyCopies = true;
    o.DeleteToVersions = true; // never stored
    target.setOptions(o);
    QVERIFY(settings.SaveSettingsFile(fileName));
    QByteArray expected = golden;
    // VersionsDays is still 0, its default, so it is not written. The ü of the folder is written
    // as UTF-8 bytes, and &, < and > as entities.
    expected.replace("  </Set_0>\r\n",
                     "    <KeepVersions>1</KeepVersions>\r\n"
                     "    <VersionsFolder>/mnt/b\xC3\xBCro &amp; &lt;alt&gt;</VersionsFolder>\r\n"
                     "    <VersionsRuns>12</VersionsRuns>\r\n"
                     "    <VerifyCopies>1</VerifyCopies>\r\n"
                     "  </Set_0>\r\n");
    QCOMPARE(readAll(fileName), expected);

    MemorySettingsTarget again;
    SettingsFile(again, m_fs).LoadSettingsFile(fileName, false, true, false);
    QCOMPARE(again.options().KeepVersions, true);
    QCOMPARE(again.options().VersionsFolder, o.VersionsFolder);
    // VersionsDays reads as 0 because it was never written. DeleteToVersions stays at its default
    // because it is never stored.
    QCOMPARE(again.options().VersionsDays, 0);
    QCOMPARE(again.options().VersionsRuns, 12);
    QCOMPARE(again.options().VerifyCopies, true);
    QCOMPARE(again.options().DeleteToVersions, false);
}

// With the real file system, SYN-Drive holds the actual mount point of the folder the file is
// saved in, as a whole element line ending in CRLF.
void TestSettingsFile::synDriveIsTheMountPointOfTheSavedFile()
{
    LocalFileSystem local;
    MemorySettingsTarget target;
    SettingsFile settings(target, local);
    const QString fileName = path(u"a.syn"_s);
    QVERIFY(settings.SaveSettingsFile(fileName));
    const QByteArray mount = local.mountPoint(m_root);
    QVERIFY(mount.startsWith('/'));
    QVERIFY(readAll(fileName).contains("\r\n    <SYN-Drive>" + mount + "</SYN-Drive>\r\n"));
}

// The 5000-byte old file is replaced completely, and no temporary or backup file is left in the
// folder.
void TestSettingsFile::saveReplacesAtomically()
{
    const QString fileName = path(u"job.syn"_s);
    QVERIFY(writeAll(fileName, QByteArray(5000, 'x')));
    MemorySettingsTarget target;
    SettingsFile settings(target, m_fs);
    QVERIFY(settings.SaveSettingsFile(fileName));
    const QByteArray bytes = readAll(fileName);
    QVERIFY(bytes.startsWith("<?xml"));
    QVERIFY(bytes.endsWith("</Ordovix>\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"job.syn"_s});
}

// Two ways the file cannot be created: its folder does not exist, or a folder already has the
// name.
void TestSettingsFile::saveFailureChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder missing") << u"missing/job.syn"_s;
    QTest::newRow("name is a folder") << u"folder.syn"_s;
}

void TestSettingsFile::saveFailureChangesNothing()
{
    QFETCH(QString, name);
    // Created for both rows, so the folder listing at the end expects the same single entry.
    makeFolder("folder.syn");
    MemorySettingsTarget target;
    target.setSettingsFileName(u"/old/job.syn"_s);
    target.setCaption(u"old caption"_s);
    SettingsFile settings(target, m_fs);

    const QString fileName = path(name);
    QVERIFY(!settings.SaveSettingsFile(fileName));
    // One file error names the file, while the target's file name and caption keep their earlier
    // values.
    QCOMPARE(target.fileErrors(), QStringList{u"Datei "_s + fileName + u" kann nicht erstellt werden"_s});
    QCOMPARE(target.settingsFileName(), u"/old/job.syn"_s);
    QCOMPARE(target.caption(), u"old caption"_s);
    QVERIFY(!QFileInfo(fileName).isFile());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"folder.syn"_s});
}

// The bytes reach the disk only when the file is flushed: a full disk must fail the
// save there and leave the old file whole.
void TestSettingsFile::saveOnFullDiskKeepsTheOldFile()
{
    TmpfsMounts mounts;
    const QString volume = path(u"voll"_s);
    QVERIFY(QDir().mkpath(volume));
    if (!mounts.mount(QFile::encodeName(volume), "64k"))
        QSKIP("cannot mount a tmpfs (not root?)");
    const QString fileName = volume + u"/job.syn"_s;
    {
        QFile old(fileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("alt"), 3);
        old.close();
        // The volume is filled only after the three-byte old file exists, so the save has no room
        // for its new bytes.
        QVERIFY(TmpfsMounts::fill(QFile::encodeName(volume)));
    }
    MemorySettingsTarget target;
    target.setSettingsFileName(u"/old/job.syn"_s);
    SettingsFile settings(target, m_fs);
    // The save must fail without destroying the old file, which still holds its three bytes.
    QVERIFY(!settings.SaveSettingsFile(fileName));
    QCOMPARE(target.fileErrors(), QStringList{u"Datei "_s + fileName + u" kann nicht erstellt werden"_s});
    QCOMPARE(target.settingsFileName(), u"/old/job.syn"_s);
    QFile kept(fileName);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("alt"));
}

// Each row gives folder names and the options to store. Names with entity text, umlauts, bytes
// that are not UTF-8, blanks at either end and tabs must all come back from save and load
// unchanged.
void TestSettingsFile::roundTrip_data()
{
    QTest::addColumn<QByteArray>("leftName");
    QTest::addColumn<QByteArray>("rightName");
    QTest::addColumn<SyncOptions>("stored");

    QTest::newRow("defaults") << QByteArray("links") << QByteArray("rechts") << SyncOptions();
    QTest::newRow("every option changed") << QByteArray("links") << QByteArray("rechts") << storedSample();
    SyncOptions entities = storedSample();
    entities.FilterFile = u"&lt; &amp; <b> \"q\" 'a' &"_s;
    // The folder names hold literal entity text, which must be escaped once on save and unescaped
    // once on load, so it is never decoded twice.
    QTest::newRow("entities") << QByteArray("a&b <c> 'd' \"e\" &amp;") << QByteArray("&lt;") << entities;
    SyncOptions umlauts;
    umlauts.NonfilterFolder = u"Müll;Ärger;Straße;€"_s;
    QTest::newRow("umlauts") << QByteArray("J\xC3\xBCrgen/\xC3\x84pfel") << QByteArray("Stra\xC3\x9F" "e") << umlauts;
    QTest::newRow("not utf-8") << QByteArray("alt\xE4\xF6\xFC\xDF") << QByteArray("\xFF\xFE\x80 x") << storedSample();
    QTest::newRow("blanks kept") << QByteArray(" lead and trail ") << QByteArray("tab\there") << storedSample();
    SyncOptions memory = storedSample();
    memory.TwoWayMemory = true;
    QTest::newRow("two-way memory") << QByteArray("links") << QByteArray("rechts") << memory;
}

void TestSettingsFile::roundTrip()
{
    QFETCH(QByteArray, leftName);
    QFETCH(QByteArray, rightName);
    QFETCH(SyncOptions, stored);

    const QByteArray left = makeFolder(leftName);
    const QByteArray right = makeFolder(rightName);
    QVERIFY(m_fs.folderExists(left));
    QVERIFY(m_fs.folderExists(right));

    MemorySettingsTarget source;
    SyncOptions sourceOptions = stored;
    // Delete and AfterSyncAction are not stored, so setting them on the source must not reach the
    // target.
    sourceOptions.Delete = true;
    sourceOptions.AfterSyncAction = 2;
    source.setOptions(sourceOptions);
    source.setLeftFolder(left);
    source.setRightFolder(right);
    const QString fileName = path(u"rund.syn"_s);
    QVERIFY(SettingsFile(source, m_fs).SaveSettingsFile(fileName));
    const QByteArray firstBytes = readAll(fileName);

    MemorySettingsTarget target;
    // Every option of the target starts from otherSample(), so each stored option that is read
    // shows as a change.
    prepareTarget(target);
    SettingsFile settings(target, m_fs);
    QVERIFY(settings.LoadSettingsFile(fileName, false, false, false));
    QCOMPARE(target.leftFolder(), left);
    QCOMPARE(target.rightFolder(), right);
    // Both folders exist, so the stale missing-folder names from prepareTarget are cleared.
    QCOMPARE(target.missingLeftFolder(), QByteArray());
    QCOMPARE(target.missingRightFolder(), QByteArray());
    // Stored options come from the file; deletion, toolbar and after-run stay.
    QCOMPARE(target.options(), merged(stored, otherSample()));
    QVERIFY(target.notices().isEmpty());
    // The enabling rules run exactly once for this load.
    QCOMPARE(target.enablingRulesRuns(), 1);
    QCOMPARE(target.settingsFileName(), fileName);
    QCOMPARE(target.caption(), u"Ordovix 4.6 - [rund.syn]"_s);

    // Saving the loaded state again gives the same bytes.
    const QString again = path(u"again.syn"_s);
    QVERIFY(settings.SaveSettingsFile(again));
    // Saving the loaded state gives the same bytes again, so nothing stored is lost or reshaped
    // between load and save.
    QCOMPARE(readAll(again), firstBytes);
}

void TestSettingsFile::programFileEditedByHandLoads()
{
    const QByteArray left = makeFolder("Quelle");
    const QByteArray right = makeFolder("Ziel");
    MemorySettingsTarget source;
    source.setOptions(storedSample());
    source.setLeftFolder(left);
    source.setRightFolder(right);
    const QString fileName = path(u"edit.syn"_s);
    QVERIFY(SettingsFile(source, m_fs).SaveSettingsFile(fileName));

    // What a text editor makes of it: LF line ends, reindented with tabs and more
    // blanks, a blank line and a comment added.
    QByteArray edited;
    const QList<QByteArray> lines = readAll(fileName).split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Depth 0 for the XML declaration and the root tags, 1 for the Version, Set_Count and
        // Set_0 lines, and 2 for each option. Each level adds one tab and one blank, so an option
        // line begins with two tabs and two blanks.
        const int depth = line.startsWith("<Set_0") || line.startsWith("</Set_0") ? 1
            : line.startsWith("<Version") || line.startsWith("<Set_Count") ? 1
            : line.startsWith("<?") || line.contains("Ordovix>") ? 0 : 2;
        edited += QByteArray(depth, '\t') + QByteArray(depth, ' ') + line + '\n';
        // A blank line and a comment go in right after Set_Count, before the set itself.
        if (line.startsWith("<Set_Count"))
            edited += "\n\t<!-- Sicherung auf den Stick -->\n";
    }
    QVERIFY(!edited.contains('\r'));
    QVERIFY(writeAll(fileName, edited));

    MemorySettingsTarget target;
    prepareTarget(target);
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    // Tabs, LF line ends, the blank line and the comment change nothing that is loaded.
    QCOMPARE(target.options(), merged(storedSample(), otherSample()));
    QCOMPARE(target.leftFolder(), left);
    QCOMPARE(target.rightFolder(), right);
    QVERIFY(target.notices().isEmpty());
}

void TestSettingsFile::handWrittenFileLoads()
{
    const QByteArray left = makeFolder("L");
    const QByteArray right = makeFolder("R");
    // Lenient input: a padded Version, a wrong Set_Count, unknown and nested elements, a Set_1,
    // two elements on one line and a duplicate Files. Also a lower-case files, a number with line
    // ends around it, a raw & inside an unknown element, a second Set_0 and text after the root.
    const QByteArray bytes =
        "<?xml version=\"1.0\"?>\n\n"
        "<Ordovix>\n"
        "      <Version>  100 </Version>\n"
        "  <Set_Count>7</Set_Count>\n"
        "  <Unknown><Deep>x</Deep></Unknown>\n"
        "  <Set_1><Files>0</Files></Set_1>\n"
        "  <Set_0>\n"
        "\t<Left>" + left + "</Left>\n"
        "\t\t<Right>" + right + "</Right>\n"
        "    <Files>0</Files>   <Files>1</Files>\n"
        "    <files>1</files>\n"
        "    <OneHour>\n      1\n    </OneHour>\n"
        "    <Comment>anything & more</Comment>\n"
        "    <AttrFoS>1</AttrFoS>\n"
        "  </Set_0>\n"
        "  <Set_0><Folders>0</Folders></Set_0>\n"
        "</Ordovix>\n"
        "trailing text\n";
    const QString fileName = path(u"hand.syn"_s);
    QVERIFY(writeAll(fileName, bytes));

    MemorySettingsTarget target;
    prepareTarget(target);
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    // Each stored option absent from the file takes its default, not what the target held before.
    SyncOptions expected = merged(SyncOptions(), otherSample());
    expected.Files = false;   // the first of two counts
    expected.OneHour = true;  // a number with line ends around it
    expected.AttrFoS = 1;
    QCOMPARE(target.options(), expected);
    QCOMPARE(target.leftFolder(), left);
    QCOMPARE(target.rightFolder(), right);
    QVERIFY(target.notices().isEmpty());
}

void TestSettingsFile::entities()
{
    // Only the five predefined entities are decoded, in any letter case, and only once, so
    // &amp;lt; becomes &lt; and not <. &nbsp;, numeric references and a bare & stay exactly as
    // written.
    const QByteArray bytes = fileWithSet(
        element("FilterFile", "&amp;lt;")
        + element("FilterFolder", "&LT;a&Gt; &Apos;b&QUOT; &AMP;")
        + element("NonfilterFile", "a & b; &nbsp; &#60; \"raw\" 'x' >")
        + element("NonfilterFolder", "&amp;amp;"));
    const QString fileName = path(u"ent.syn"_s);
    QVERIFY(writeAll(fileName, bytes));
    MemorySettingsTarget target;
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    QCOMPARE(target.options().FilterFile, u"&lt;"_s);
    QCOMPARE(target.options().FilterFolder, u"<a> 'b\" &"_s);
    QCOMPARE(target.options().NonfilterFile, u"a & b; &nbsp; &#60; \"raw\" 'x' >"_s);
    QCOMPARE(target.options().NonfilterFolder, u"&amp;"_s);
}

void TestSettingsFile::minimalFile()
{
    // No folders and no options at all, yet a root, a version and a Set_0.
    const QByteArray bytes = "<Ordovix><Version>100</Version><Set_0></Set_0></Ordovix>";
    const QString fileName = path(u"min.syn"_s);
    QVERIFY(writeAll(fileName, bytes));

    MemorySettingsTarget target;
    prepareTarget(target);
    const QByteArray left = target.leftFolder();
    const QByteArray right = target.rightFolder();
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    // Every stored option at its default; the panes stay where they were.
    QCOMPARE(target.options(), merged(SyncOptions(), otherSample()));
    QCOMPARE(target.leftFolder(), left);
    QCOMPARE(target.rightFolder(), right);
    QCOMPARE(target.missingLeftFolder(), QByteArray());
    QCOMPARE(target.missingRightFolder(), QByteArray());
    // The interactive load succeeds but warns with 1045, as it does for a missing folder, because
    // the file names neither pane.
    QCOMPARE(target.notices(), (QList<Notice>{Notice{1045, NoticeType::Warning}}));
    QCOMPARE(target.settingsFileName(), fileName);

    // Silent: loaded, nothing shown.
    MemorySettingsTarget silent;
    QVERIFY(SettingsFile(silent, m_fs).LoadSettingsFile(fileName, false, true, false));
    QVERIFY(silent.notices().isEmpty());
    QCOMPARE(silent.settingsFileName(), fileName);

    // Batch: fails before any option is applied, without a word.
    MemorySettingsTarget batch;
    prepareTarget(batch);
    // The protocol file is set so the test can see that none is written.
    batch.setBatchProtocolFile(QFile::encodeName(path(u"batch.rtf"_s)));
    QVERIFY(!SettingsFile(batch, m_fs).LoadSettingsFile(fileName, true, false, false));
    QCOMPARE(batch.options(), otherSample());
    QVERIFY(batch.notices().isEmpty());
    QVERIFY(batch.protocol().isEmpty());
    QVERIFY(!QFile::exists(path(u"batch.rtf"_s)));
    // This batch failure comes before the enabling rules run and before the file name is taken
    // over.
    QCOMPARE(batch.enablingRulesRuns(), 0);
    QVERIFY(batch.settingsFileName().isEmpty());
}

void TestSettingsFile::failures_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "-" no file, "/" a folder, "|" a fifo
    QTest::addColumn<int>("message");

    const QByteArray set = "<Set_0><Files>0</Files></Set_0>";
    // A version below 100, or none, gives 1046, but only when the root is right: the root is
    // checked first, and its letter case counts. A version that is not a whole number, no Set_0, a
    // broken tag, an empty, text-only or binary file and a fifo give 1033. A missing file or a
    // folder gives 1054.
    QTest::newRow("version 99") << QByteArray("<Ordovix><Version>99</Version>" + set + "</Ordovix>") << 1046;
    QTest::newRow("version missing") << QByteArray("<Ordovix>" + set + "</Ordovix>") << 1046;
    QTest::newRow("version negative") << QByteArray("<Ordovix><Version>-102</Version>" + set + "</Ordovix>") << 1046;
    QTest::newRow("version no number") << QByteArray("<Ordovix><Version>1.02</Version>" + set + "</Ordovix>") << 1033;
    QTest::newRow("other root") << QByteArray("<Syncfile><Version>102</Version>" + set + "</Syncfile>") << 1033;
    QTest::newRow("other root, old version") << QByteArray("<ordovix><Version>99</Version></ordovix>") << 1033;
    QTest::newRow("no Set_0") << QByteArray("<Ordovix><Version>102</Version><Set_1></Set_1></Ordovix>") << 1033;
    QTest::newRow("lt without gt") << fileWithSet(element("Files", "0")) + "<Folders" << 1033;
    QTest::newRow("empty file") << QByteArray() << 1033;
    QTest::newRow("only text") << QByteArray("Ordovix") << 1033;
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF<\x00>", 6) << 1033;
    QTest::newRow("fifo") << QByteArray("|") << 1033;
    QTest::newRow("no file") << QByteArray("-") << 1054;
    QTest::newRow("a folder") << QByteArray("/") << 1054;
}

void TestSettingsFile::failures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, message);

    const QString fileName = path(u"bad.syn"_s);
    if (bytes == "/")
        makeFolder("bad.syn");
    else if (bytes == "|")
        QCOMPARE(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    else if (bytes != "-")
        QVERIFY(writeAll(fileName, bytes));
    const bool read = message != 1054; // the file was there to be read
    // 1054 is formatted with the file name, while the other messages are plain texts.
    const QString text = message == 1054 ? MessageTable::format(1054, {fileName}) : MessageTable::text(message);
    QVERIFY(!text.isEmpty());

    // Each mode gets a fresh target, so the results of one mode cannot carry into the next.
    for (const char *mode : {"interactive", "silent", "batch"}) {
        const bool silent = qstrcmp(mode, "silent") == 0;
        const bool batchMode = qstrcmp(mode, "batch") == 0;
        MemorySettingsTarget target;
        prepareTarget(target);
        target.setSettingsFileName(u"/before.syn"_s);
        target.setCaption(u"before"_s);
        const SyncOptions before = target.options();

        QVERIFY2(!SettingsFile(target, m_fs).LoadSettingsFile(fileName, batchMode, silent, false), mode);
        QCOMPARE(target.settingsFileName(), u"/before.syn"_s);
        QCOMPARE(target.caption(), u"before"_s);
        QCOMPARE(target.options(), before); // every failure here comes before the options
        // The enabling rules run once whenever the file was there to be read, even when the load
        // then fails; the 1054 cases run none.
        QCOMPARE(target.enablingRulesRuns(), read ? 1 : 0);
        QVERIFY(target.fileErrors().isEmpty());

        QList<Notice> notices;
        QStringList warnings;
        QStringList lines;
        // Batch mode reports as protocol lines, one per line of the message. Interactive mode
        // shows 1054 as a formatted warning and every other message as an error notice. Silent
        // mode shows nothing.
        if (batchMode)
            lines = text.split(u'\n');
        else if (!silent && message == 1054)
            warnings.append(text);
        else if (!silent)
            notices.append(Notice{message, NoticeType::Error});
        QCOMPARE(target.notices(), notices);
        QCOMPARE(target.warnings(), warnings);
        QCOMPARE(protocolTexts(target.protocol()), lines);
    }
}

// In batch mode a failed load writes its protocol as RTF to the given file. It does so for a
// missing file and again for a file with another root, and the second write replaces the first.
void TestSettingsFile::batchProtocolFile()
{
    const QString fileName = path(u"gone.syn"_s);
    const QString rtf = path(u"protokoll.rtf"_s);
    MemorySettingsTarget target;
    target.setBatchProtocolFile(QFile::encodeName(rtf));
    QVERIFY(!SettingsFile(target, m_fs).LoadSettingsFile(fileName, true, false, false));
    QCOMPARE(readAll(rtf), ProtocolFile::toRtf(target.protocol()));
    // The message for a missing file names the file.
    QVERIFY(readAll(rtf).contains("gone.syn"));

    QVERIFY(writeAll(fileName, "<Other/>"));
    MemorySettingsTarget second;
    second.setBatchProtocolFile(QFile::encodeName(rtf));
    QVERIFY(!SettingsFile(second, m_fs).LoadSettingsFile(fileName, true, false, false));
    QCOMPARE(readAll(rtf), ProtocolFile::toRtf(second.protocol()));
    QCOMPARE(protocolTexts(second.protocol()), MessageTable::text(1033).split(u'\n'));
}

// When the RTF file cannot be created, the failure goes to fileErrors in the same wording as a
// failed save.
void TestSettingsFile::batchProtocolFileUnwritable()
{
    const QString rtf = path(u"nowhere/protokoll.rtf"_s);
    MemorySettingsTarget target;
    target.setBatchProtocolFile(QFile::encodeName(rtf));
    QVERIFY(!SettingsFile(target, m_fs).LoadSettingsFile(path(u"gone.syn"_s), true, false, false));
    QCOMPARE(target.fileErrors(), QStringList{u"Datei "_s + rtf + u" kann nicht erstellt werden"_s});
}

void TestSettingsFile::notNumericAttributeKeepsEarlierOptions()
{
    const QByteArray left = makeFolder("L");
    const QByteArray right = makeFolder("R");
    // AttrFiA holds a word instead of a number. Elements stand in the file in an order that
    // differs from the order in which they are applied.
    const QByteArray bytes = fileWithSet(
        element("Left", left) + element("Right", right)
        + element("FilterFile", "*.a") + element("FilterFolder", "b") + element("NonfilterFile", "c")
        + element("NonfilterFolder", "d")
        + element("FilterFileChecked", "1") + element("FilterFolderChecked", "1")
        + element("NonfilterFileChecked", "1") + element("NonfilterFolderChecked", "1")
        + element("FilterFileAll", "1") + element("FilterFolderAll", "1")
        + element("NonfilterFileAll", "1") + element("NonfilterFolderAll", "1")
        + element("Files", "0") + element("Overwrite", "0") + element("Folders", "0")
        + element("Selected", "1") + element("CopyAttributes", "0") + element("ResetArchive", "1")
        + element("OneHour", "1") + element("AttrFiA", "ja") + element("AttrFiR", "1")
        + element("AttrFoA", "1") + element("AttrFiAll", "1") + element("CreateFolders", "0"));
    const QString fileName = path(u"attr.syn"_s);
    QVERIFY(writeAll(fileName, bytes));

    MemorySettingsTarget target;
    SyncOptions before = SyncOptions();
    before.AttrFiA = 1;
    before.AttrFiR = 0;
    before.AttrFoA = 0;
    // Overwrite and CreateFolders start opposite to the file's values. Any value applied after the
    // failure would therefore show in the comparison, even though Overwrite comes before AttrFiA
    // in the file.
    before.Overwrite = true;
    before.CreateFolders = true;
    before.Delete = true;
    target.setOptions(before);
    target.setSettingsFileName(u"/before.syn"_s);

    QVERIFY(!SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    // A broken number is error 1033, and the file name is not taken over even though the enabling
    // rules ran once.
    QCOMPARE(target.notices(), (QList<Notice>{Notice{1033, NoticeType::Error}}));
    QCOMPARE(target.settingsFileName(), u"/before.syn"_s);
    QCOMPARE(target.enablingRulesRuns(), 1);
    // The folders and everything read before AttrFiA are applied ...
    QCOMPARE(target.leftFolder(), left);
    QCOMPARE(target.rightFolder(), right);
    SyncOptions expected = before;
    expected.FilterFile = u"*.a"_s;
    expected.FilterFolder = u"b"_s;
    expected.NonfilterFile = u"c"_s;
    expected.NonfilterFolder = u"d"_s;
    expected.FilterFileOn = expected.FilterFolderOn = expected.NonfilterFileOn = expected.NonfilterFolderOn = true;
    expected.FilterFileAll = expected.FilterFolderAll = expected.NonfilterFileAll = expected.NonfilterFolderAll = true;
    expected.Files = false;
    expected.Folders = false;
    expected.CopyAttributes = false;
    expected.ResetArchive = true;
    expected.OneHour = true;
    expected.Selected = true;
    // ... AttrFiA got its default before its value failed, and what comes after it
    // (AttrFiR, AttrFoA, Overwrite, CreateFolders) kept its state.
    expected.AttrFiA = SyncOptions::Grey;
    QCOMPARE(target.options(), expected);

    // In batch mode the same file reports into the protocol.
    MemorySettingsTarget batch;
    QVERIFY(!SettingsFile(batch, m_fs).LoadSettingsFile(fileName, true, false, false));
    QCOMPARE(protocolTexts(batch.protocol()), MessageTable::text(1033).split(u'\n'));
    // In batch mode Selected is never taken from a file, and Files holds the 0 read before the
    // failure.
    QVERIFY(!batch.options().Selected);
    QVERIFY(!batch.options().Files);
}

void TestSettingsFile::outOfRangeThreeState_data()
{
    QTest::addColumn<QByteArray>("value");
    // Out-of-range numbers, with and without blanks, beyond 32 bits and far beyond in the
    // negative, all still parse as numbers.
    QTest::newRow("3") << QByteArray("3");
    QTest::newRow("-1") << QByteArray("-1");
    QTest::newRow("with blanks") << QByteArray(" 7 ");
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296");
    QTest::newRow("far beyond, negative") << QByteArray("-99999999999999999999999");
}

void TestSettingsFile::outOfRangeThreeState()
{
    // Any number is read; one outside 0 to 2 is grey, as the filter takes it.
    QFETCH(QByteArray, value);
    const QString fileName = path(u"tri.syn"_s);
    QVERIFY(writeAll(fileName, fileWithSet(element("Left", makeFolder("L")) + element("Right", makeFolder("R"))
                                           + element("AttrFiA", "0") + element("AttrFoC", value)
                                           + element("CreateFolders", "0"))));
    MemorySettingsTarget target;
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    // No notice: unlike the word in notNumericAttributeKeepsEarlierOptions, an out-of-range number
    // is not an error.
    QVERIFY(target.notices().isEmpty());
    QCOMPARE(target.options().AttrFoC, int(SyncOptions::Grey));
    QCOMPARE(target.options().AttrFiA, int(SyncOptions::Unchecked));
    QVERIFY(!target.options().CreateFolders); // read on after it
}

// A missing right folder on a volume that exists is taken as given, in both modes: no
// missing-folder entry and no warning.
void TestSettingsFile::rightFolderMissingOnPresentVolume()
{
    const QByteArray left = makeFolder("L");
    const QByteArray right = bytePath("not/yet/there");
    const QString fileName = path(u"r.syn"_s);
    QVERIFY(writeAll(fileName, fileWithSet(element("Left", left) + element("Right", right))));

    for (const bool batchMode : {false, true}) {
        MemorySettingsTarget target;
        prepareTarget(target);
        QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, batchMode, false, false));
        QCOMPARE(target.leftFolder(), left);
        QCOMPARE(target.rightFolder(), right);
        QCOMPARE(target.missingRightFolder(), QByteArray());
        QVERIFY(target.notices().isEmpty());
    }
}

// A missing left folder leaves both panes where they were and records the path as missing. An
// interactive load still applies the options, warns with 1045 and takes the file name.
void TestSettingsFile::missingLeftFolder()
{
    const QByteArray left = bytePath("gone");
    const QByteArray right = makeFolder("R");
    const QString fileName = path(u"l.syn"_s);
    QVERIFY(writeAll(fileName, fileWithSet(element("Left", left) + element("Right", right)
                                           + element("Files", "0"))));

    MemorySettingsTarget target;
    prepareTarget(target);
    const QByteArray oldLeft = target.leftFolder();
    const QByteArray oldRight = target.rightFolder();
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    QCOMPARE(target.leftFolder(), oldLeft);
    QCOMPARE(target.rightFolder(), oldRight);
    QCOMPARE(target.missingLeftFolder(), left);
    QCOMPARE(target.missingRightFolder(), QByteArray());
    QCOMPARE(target.notices(), (QList<Notice>{Notice{1045, NoticeType::Warning}}));
    SyncOptions expected = merged(SyncOptions(), otherSample());
    expected.Files = false;
    QCOMPARE(target.options(), expected);
    QCOMPARE(target.settingsFileName(), fileName);

    // Batch mode: no load, no line, no protocol file, no option changed.
    MemorySettingsTarget batch;
    prepareTarget(batch);
    batch.setBatchProtocolFile(QFile::encodeName(path(u"p.rtf"_s)));
    QVERIFY(!SettingsFile(batch, m_fs).LoadSettingsFile(fileName, true, false, false));
    QCOMPARE(batch.options(), otherSample());
    QCOMPARE(batch.missingLeftFolder(), left);
    QVERIFY(batch.protocol().isEmpty());
    QVERIFY(!QFile::exists(path(u"p.rtf"_s)));
}

void TestSettingsFile::relativePathsCountAsMissing()
{
    // A relative path would depend on the folder the program happens to run in.
    makeFolder("rel");
    // With the temporary folder current, "rel" would resolve if a relative path were accepted, so
    // the test cannot pass only because the folder is absent.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString fileName = path(u"rel.syn"_s);
    QVERIFY(writeAll(fileName, fileWithSet(element("Left", "rel") + element("Right", "rel"))));
    MemorySettingsTarget target;
    prepareTarget(target);
    const QByteArray oldRight = target.rightFolder();
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    QCOMPARE(target.missingLeftFolder(), QByteArray("rel"));
    QCOMPARE(target.missingRightFolder(), QByteArray("rel"));
    QCOMPARE(target.rightFolder(), oldRight);
    QCOMPARE(target.notices(), (QList<Notice>{Notice{1045, NoticeType::Warning}}));
    // Leaves the temporary folder before cleanup() removes it.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
}

void TestSettingsFile::pathsWithRunsOfSlashes()
{
    const QByteArray left = makeFolder("L");
    QByteArray doubled = m_root + "//R///new//";
    // Every slash is doubled, in m_root too, and the path ends in a slash. The load collapses the
    // runs and drops the trailing slash, which gives m_root/R/new; that folder does not exist but
    // lies on a present volume.
    doubled.replace('/', "//");
    // Far more slashes than a path may have, and a file still within the size limit.
    const QByteArray many = QByteArray(900000, '/') + m_root.mid(1) + "/R";
    const QString fileName = path(u"slashes.syn"_s);
    for (const QByteArray &right : {doubled, many}) {
        QVERIFY(writeAll(fileName, fileWithSet(element("Left", "//" + left + "//") + element("Right", right))));
        MemorySettingsTarget target;
        // Batch mode fails on a missing left folder, so success here shows that "//L//" was
        // resolved to the real folder.
        QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, true, false, false));
        QCOMPARE(target.leftFolder(), left);
        QCOMPARE(target.rightFolder(), right == many ? m_root + "/R" : m_root + "/R/new");
    }
}

void TestSettingsFile::pathsLongerThanTheSystemTakes()
{
    // Components that would each need a look-up: beyond PATH_MAX it names nothing.
    QByteArray tooLong = m_root;
    // Adds "/x" until the path is longer than MaxPathLength, so it cannot name anything.
    while (tooLong.size() <= FileSystem::MaxPathLength)
        tooLong += "/x";
    const QByteArray left = makeFolder("L");
    const QString fileName = path(u"long.syn"_s);
    QVERIFY(writeAll(fileName, fileWithSet(element("Left", left) + element("Right", tooLong))));
    MemorySettingsTarget target;
    prepareTarget(target);
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false));
    // The path too long for the system counts as a missing right folder and gives warning 1045.
    QCOMPARE(target.missingRightFolder(), tooLong);
    QCOMPARE(target.notices(), (QList<Notice>{Notice{1045, NoticeType::Warning}}));
    MemorySettingsTarget batch;
    // In batch mode the same file fails the load.
    QVERIFY(!SettingsFile(batch, m_fs).LoadSettingsFile(fileName, true, false, false));
}

void TestSettingsFile::sizeLimit()
{
    // 1 MiB is far above any real settings file; beyond it the file is not read.
    const QByteArray left = makeFolder("L");
    const QByteArray head = element("Left", left) + element("Right", left) + "    <FilterFile>";
    const QByteArray tail = "</FilterFile>\n";
    // frame is the size of the file with an empty FilterFile, so size - frame x's make the file
    // exactly size bytes.
    const qsizetype frame = fileWithSet(head + tail).size();
    const QString fileName = path(u"big.syn"_s);
    for (const qint64 size : {SettingsFile::MaximumFileSize, SettingsFile::MaximumFileSize + 1}) {
        const QByteArray bytes = fileWithSet(head + QByteArray(size - frame, 'x') + tail);
        QCOMPARE(bytes.size(), size);
        QVERIFY(writeAll(fileName, bytes));
        MemorySettingsTarget target;
        const bool fits = size <= SettingsFile::MaximumFileSize;
        QCOMPARE(SettingsFile(target, m_fs).LoadSettingsFile(fileName, false, false, false), fits);
        // At the limit the file loads with no notice. One byte over gives error 1033, and the file
        // is not read.
        QCOMPARE(target.notices(), fits ? QList<Notice>() : (QList<Notice>{Notice{1033, NoticeType::Error}}));
    }
    QCOMPARE(SettingsFile::MaximumFileSize, qint64(1024 * 1024));
}

// Selected is taken from a file only in interactive mode. In batch mode it ends up off, even over
// a target that had it on.
void TestSettingsFile::selectedIgnoredInBatchMode()
{
    const QByteArray left = makeFolder("L");
    const QString fileName = path(u"sel.syn"_s);
    QVERIFY(writeAll(fileName, fileWithSet(element("Left", left) + element("Right", left)
                                           + element("Selected", "1"))));
    MemorySettingsTarget batch;
    SyncOptions selected;
    selected.Selected = true;
    batch.setOptions(selected);
    QVERIFY(SettingsFile(batch, m_fs).LoadSettingsFile(fileName, true, false, false));
    QVERIFY(!batch.options().Selected);
    QCOMPARE(batch.settingsFileName(), fileName);

    MemorySettingsTarget interactive;
    QVERIFY(SettingsFile(interactive, m_fs).LoadSettingsFile(fileName, false, false, false));
    QVERIFY(interactive.options().Selected);
}

void TestSettingsFile::driveDynamisation_data()
{
    QTest::addColumn<QByteArray>("synDrive"); // "*": the volume the file was saved on
    QTest::addColumn<QByteArray>("left");     // relative to the temporary folder
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<QByteArray>("expectedLeft");
    QTest::addColumn<QByteArray>("expectedRight");

    // With dynamisation on, a folder on the volume the file was saved on moves to the volume the
    // file is found on. A folder on another volume, a name that only shares a prefix, no
    // SYN-Drive, a drive letter, or dynamisation off all keep the stored path.
    QTest::newRow("both moved") << QByteArray("*") << QByteArray("volA/data") << QByteArray("volA/backup/x")
                                << true << QByteArray("volB/data") << QByteArray("volB/backup/x");
    QTest::newRow("volume root itself") << QByteArray("*") << QByteArray("volA") << QByteArray("volA/backup")
                                        << true << QByteArray("volB") << QByteArray("volB/backup");
    QTest::newRow("other volume stays") << QByteArray("*") << QByteArray("other/data") << QByteArray("volA/backup")
                                        << true << QByteArray("other/data") << QByteArray("volB/backup");
    QTest::newRow("name prefix is no volume") << QByteArray("*") << QByteArray("volAB/data") << QByteArray("volA/backup")
                                              << true << QByteArray("volAB/data") << QByteArray("volB/backup");
    QTest::newRow("without /D") << QByteArray("*") << QByteArray("volA/data") << QByteArray("volA/backup")
                                << false << QByteArray("volA/data") << QByteArray("volA/backup");
    QTest::newRow("no SYN-Drive") << QByteArray() << QByteArray("volA/data") << QByteArray("volA/backup")
                                  << true << QByteArray("volA/data") << QByteArray("volA/backup");
    QTest::newRow("drive letter") << QByteArray("D") << QByteArray("volA/data") << QByteArray("volA/backup")
                                  << true << QByteArray("volA/data") << QByteArray("volA/backup");
}

void TestSettingsFile::driveDynamisation()
{
    QFETCH(QByteArray, synDrive);
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(bool, dynamic);
    QFETCH(QByteArray, expectedLeft);
    QFETCH(QByteArray, expectedRight);

    // Two pretended volumes with the same folders, and a folder on neither.
    for (const char *name : {"volA/data", "volA/backup/x", "volB/data", "volB/backup/x", "other/data", "volAB/data"})
        makeFolder(name);
    // Only volA and volB count as mount points; other and volAB fall back to the real lookup.
    m_fs.volumes = {bytePath("volA"), bytePath("volB")};

    // Saved on volume A ...
    MemorySettingsTarget source;
    source.setLeftFolder(bytePath(left));
    source.setRightFolder(bytePath(right));
    SettingsFile saver(source, m_fs);
    const QString savedName = QFile::decodeName(bytePath("volA/job.syn"));
    QVERIFY(saver.SaveSettingsFile(savedName));
    QByteArray bytes = readAll(savedName);
    QVERIFY(bytes.contains("<SYN-Drive>" + bytePath("volA") + "</SYN-Drive>"));
    // The rows without the "*" marker remove the SYN-Drive element or replace its volume with a
    // letter.
    if (synDrive.isEmpty())
        bytes.replace("<SYN-Drive>" + bytePath("volA") + "</SYN-Drive>", "");
    else if (synDrive != "*")
        bytes.replace(bytePath("volA") + "</SYN-Drive>", synDrive + "</SYN-Drive>");

    // ... and now found on volume B.
    const QString movedName = QFile::decodeName(bytePath("volB/job.syn"));
    // The copy on volB is the one loaded, with dynamisation as the row sets it.
    QVERIFY(writeAll(movedName, bytes));
    MemorySettingsTarget target;
    QVERIFY(SettingsFile(target, m_fs).LoadSettingsFile(movedName, true, false, dynamic));
    QCOMPARE(target.leftFolder(), bytePath(expectedLeft));
    QCOMPARE(target.rightFolder(), bytePath(expectedRight));
}

// The same move between two real tmpfs mounts, this time through the mount-point lookup of
// LocalFileSystem itself.
void TestSettingsFile::driveDynamisationOnMountedVolumes()
{
    if (::geteuid() != 0)
        QSKIP("mounting needs root");
    const QByteArray volA = makeFolder("mntA");
    const QByteArray volB = makeFolder("mntB");
    TmpfsMounts mounts;
    for (const QByteArray &volume : {volA, volB}) {
        if (!mounts.mount(volume))
            QSKIP("tmpfs cannot be mounted here");
    }
    LocalFileSystem local;
    // Checks that the mount took effect before the test relies on it.
    QCOMPARE(local.mountPoint(volA), volA);
    for (const QByteArray &volume : {volA, volB})
        QVERIFY(local.createFolders(volume + "/Daten") && local.createFolders(volume + "/Sicherung"));

    MemorySettingsTarget source;
    source.setLeftFolder(volA + "/Daten");
    source.setRightFolder(volA + "/Sicherung");
    const QString savedName = QFile::decodeName(volA + "/job.syn");
    QVERIFY(SettingsFile(source, local).SaveSettingsFile(savedName));
    QVERIFY(readAll(savedName).contains("<SYN-Drive>" + volA + "</SYN-Drive>"));

    const QString movedName = QFile::decodeName(volB + "/job.syn");
    QVERIFY(QFile::copy(savedName, movedName));
    MemorySettingsTarget target;
    QVERIFY(SettingsFile(target, local).LoadSettingsFile(movedName, true, false, true));
    QCOMPARE(target.leftFolder(), volB + "/Daten");
    QCOMPARE(target.rightFolder(), volB + "/Sicherung");
}

void TestSettingsFile::caption()
{
    // No file name gives the bare title; otherwise only the file's own name appears in brackets.
    QCOMPARE(SettingsFile::BuildCaption(QString()), u"Ordovix 4.6"_s);
    QCOMPARE(SettingsFile::BuildCaption(u"/home/anna/Daten/Backup.syn"_s), u"Ordovix 4.6 - [Backup.syn]"_s);
    // moveToVolume replaces the old mount prefix with the new one: /home/a under / moved onto
    // /media/s gives /media/s/home/a. A trailing slash on the old mount is ignored, and the mount
    // itself maps to the new mount. An empty path stays empty, and an empty new mount leaves the
    // path unchanged.
    QCOMPARE(SettingsFile::moveToVolume("/home/a", "/", "/media/s"), QByteArray("/media/s/home/a"));
    QCOMPARE(SettingsFile::moveToVolume("/media/s/a", "/media/s/", "/"), QByteArray("/a"));
    QCOMPARE(SettingsFile::moveToVolume("/media/s", "/media/s", "/mnt/t"), QByteArray("/mnt/t"));
    QCOMPARE(SettingsFile::moveToVolume("", "/media/s", "/mnt/t"), QByteArray());
    QCOMPARE(SettingsFile::moveToVolume("/media/s/a", "/media/s", ""), QByteArray("/media/s/a"));
}

ORDOVIX_TEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
