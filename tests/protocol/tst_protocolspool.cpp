#include "testmain.h"

#include "logfile.h"
#include "protocolfile.h"
#include "protocolspool.h"
#include "tmpfsmounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

using Fill = std::function<void(Protocol &)>;
Q_DECLARE_METATYPE(Fill)

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// TMPDIR, where the spool goes, for the life of the object.
class TempDirGuard
{
public:
    explicit TempDirGuard(const QByteArray &folder) : m_old(qgetenv("TMPDIR")), m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", folder);
    }
    ~TempDirGuard()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray m_old;
    bool m_had;
};

// A run's copy lines: far more than stay in memory.
void manyLines(Protocol &protocol, int count)
{
    for (int i = 0; i < count; ++i) {
        protocol.setColour(i % 7 == 0 ? ProtocolColour::Red : ProtocolColour::Green);
        const QString line = u"Ok bei    : Erzeuge      /quelle/ordner-%1/datei-%2.txt  in  /ziel"_s.arg(i / 100).arg(i);
        if (i % 3 == 0)
            protocol.add(line, line.indexOf(u"datei"_s), 10);
        else
            protocol.add(line);
    }
}

// Protocols filled alike: one keeps every line in memory, one spools, one packs.
struct Pair
{
    Protocol inMemory;
    Protocol spooled;
    Protocol packed;
    bool fill(const Fill &fill)
    {
        if (!spooled.setSettledLines(Protocol::Settled::Spooled)
            || !packed.setSettledLines(Protocol::Settled::Packed))
            return false;
        fill(inMemory);
        fill(spooled);
        fill(packed);
        return true;
    }
};

} // namespace

class TestProtocolSpool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The spooled protocol gives the same files, byte for byte, as one kept in memory.
    void spooledEqualsInMemory_data()
    {
        QTest::addColumn<Fill>("fill");
        QTest::newRow("no lines") << Fill([](Protocol &) {});
        QTest::newRow("colours and styles") << Fill([](Protocol &p) {
            for (ProtocolColour c : {ProtocolColour::Black, ProtocolColour::Green, ProtocolColour::Red,
                                     ProtocolColour::Fuchsia, ProtocolColour::Blue}) {
                for (ProtocolStyle s : {ProtocolStyle::Plain, ProtocolStyle::Bold, ProtocolStyle::BoldUnderlined}) {
                    p.setAttributes(c, s);
                    p.add(u"Zeile %1 %2"_s.arg(int(c)).arg(int(s)));
                }
            }
        });
        QTest::newRow("bold stretch set after the line") << Fill([](Protocol &p) {
            p.setColour(ProtocolColour::Green);
            p.add(u"Ok bei    : Erzeuge      /l/a.txt  in  /r"_s, 28, 5);
            p.add(u"Ok bei    : Lösche       /r/b.txt"_s);
            p.add(u"Ok bei    : Lösche       /r/c.txt"_s);
            // A recent line changed after later lines came.
            p.setBoldPart(p.lineCount() - 2, 28, 5);
            p.setBoldPart(p.lineCount() - 1, 20, 1000); // cut to the text
        });
        QTest::newRow("Unicode and RTF's own characters") << Fill([](Protocol &p) {
            p.add(u"Größe Übersicht äöüß € “quoted” – dash"_s);
            p.add(u"/r/Данные/日本語/😀x"_s, 3, 6);
            p.add(u"C:\\odd{name}\ttab"_s);
            QString odd = u"lone surrogate "_s;
            odd += QChar(0xD800);
            odd += u" and control "_s;
            odd += QChar(0x01);
            odd += QChar(0x7F);
            p.add(odd);
        });
        QTest::newRow("empty lines and line breaks") << Fill([](Protocol &p) {
            p.add(QString());
            p.add(u"a\r\nb\rc\n\nd"_s);
            p.add(QString());
        });
        QTest::newRow("many lines past the lines in memory") << Fill([](Protocol &p) {
            manyLines(p, int(5 * Protocol::RecentLines + 17));
            p.setAttributes(ProtocolColour::Blue, ProtocolStyle::Bold);
            p.add(u"Fertig"_s);
        });
        QTest::newRow("neighbours sharing their beginning, end or all") << Fill([](Protocol &p) {
            // Lines made of each other's pieces, some beyond Latin-1, all packed.
            const QStringList pieces{u"aa"_s, u"aaa"_s, u"a"_s, QString(), u"ba"_s, u"ab"_s, u"aab"_s,
                                     u"/x/Данные/a"_s, u"/x/Дaнные/a"_s, u"/x/😀/a"_s, u"/x/ü/a"_s, u"/x/ü/a"_s};
            for (int i = 0; i < int(3 * Protocol::RecentLines); ++i)
                p.add(pieces.at(i % pieces.size()) + pieces.at(i / pieces.size() % pieces.size()));
        });
        QTest::newRow("lines longer than a written piece") << Fill([](Protocol &p) {
            for (int i = 0; i < int(3 * Protocol::RecentLines); ++i)
                p.add(QString(i % 50 == 0 ? 70000 : 30, QChar(u'a' + i % 26)));
        });
        QTest::newRow("a line longer than the spool reads at once") << Fill([](Protocol &p) {
            for (int i = 0; i < int(3 * Protocol::RecentLines); ++i)
                p.add(QString(i == 100 ? 300000 : 30, QChar(u'a' + i % 26)));
        });
    }
    void spooledEqualsInMemory()
    {
        QFETCH(Fill, fill);
        Pair pair;
        QVERIFY(pair.fill(fill));
        QCOMPARE(pair.spooled.lineCount(), pair.inMemory.lineCount());
        QVERIFY(pair.spooled.lines().size() <= 2 * Protocol::RecentLines);

        const QByteArray rtf = ProtocolFile::toRtf(pair.inMemory);
        QVERIFY(!rtf.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Protokoll.rtf"_s);
        QString error;
        QVERIFY(ProtocolFile::saveRtf(pair.spooled, file, &error));
        QCOMPARE(error, QString());
        QCOMPARE(readAll(file), rtf);
        QCOMPARE(entries(dir.path()), QStringList{u"Protokoll.rtf"_s});

        // The log file gets the same text, too; and saving twice gives the same.
        const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9));
        const QString log = dir.filePath(u"log.txt"_s);
        const QString spooledLog = dir.filePath(u"spooled.txt"_s);
        QVERIFY(LogFile::append(pair.inMemory, false, start, log));
        QVERIFY(LogFile::append(pair.spooled, false, start, spooledLog));
        QCOMPARE(readAll(spooledLog), readAll(log));
        QCOMPARE(pair.spooled.plainText(), pair.inMemory.plainText());
        QCOMPARE(ProtocolFile::toRtf(pair.spooled), rtf);

        // Packed lines come back exactly, one by one (read from the end too, as a
        // view scrolled up does) and all in turn.
        QCOMPARE(pair.packed.lineCount(), pair.inMemory.lineCount());
        QVERIFY(pair.packed.lines().size() <= 2 * Protocol::RecentLines);
        for (qsizetype i = pair.inMemory.lineCount(); i-- > 0;)
            QCOMPARE(pair.packed.line(i), pair.inMemory.lines().at(i));
        QCOMPARE(ProtocolFile::toRtf(pair.packed), rtf);
        QCOMPARE(pair.packed.plainText(), pair.inMemory.plainText());
    }

    // A run starts with clear(): the previous run's lines are gone from the spool,
    // and lines still come after it in order.
    void clearStartsAnew()
    {
        const Fill fill = [](Protocol &p) {
            manyLines(p, int(3 * Protocol::RecentLines));
            p.clear();
            p.add(u"neuer Lauf"_s);
            manyLines(p, int(2 * Protocol::RecentLines + 1));
        };
        Pair pair;
        QVERIFY(pair.fill(fill));
        QCOMPARE(pair.spooled.lineCount(), 2 * Protocol::RecentLines + 2);
        QCOMPARE(ProtocolFile::toRtf(pair.spooled), ProtocolFile::toRtf(pair.inMemory));
        QCOMPARE(ProtocolFile::toRtf(pair.packed), ProtocolFile::toRtf(pair.inMemory));
    }

    // A run that writes neither protocol file nor log file keeps only recent lines,
    // and a protocol that lost lines is never saved as if it were whole.
    void droppedLinesAreNotSaved()
    {
        Protocol protocol;
        QVERIFY(protocol.setSettledLines(Protocol::Settled::Dropped));
        manyLines(protocol, int(4 * Protocol::RecentLines + 3));
        protocol.add(u"Fertig"_s);
        QCOMPARE(protocol.lineCount(), 4 * Protocol::RecentLines + 4);
        QVERIFY(protocol.lines().size() <= 2 * Protocol::RecentLines);
        QCOMPARE(protocol.lines().constLast().text, u"Fertig"_s);
        QCOMPARE(protocol.firstLineInMemory() + protocol.lines().size(), protocol.lineCount());

        QTemporaryDir dir;
        const QString file = dir.filePath(u"Protokoll.rtf"_s);
        QString error;
        QVERIFY(!ProtocolFile::saveRtf(protocol, file, &error));
        QCOMPARE(error, ProtocolFile::cannotCreateText(file));
        QVERIFY(!LogFile::append(protocol, false, QDateTime::currentDateTime(), dir.filePath(u"log.txt"_s)));
        QCOMPARE(entries(dir.path()), QStringList{u"log.txt"_s}); // opened, nothing written
        QCOMPARE(readAll(dir.filePath(u"log.txt"_s)), QByteArray());

        // Only an empty protocol changes where its lines go.
        QVERIFY(!protocol.setSettledLines(Protocol::Settled::Spooled));
        QCOMPARE(protocol.settledLines(), Protocol::Settled::Dropped);
    }

    // Saving a spooled protocol fails as one in memory does: the error names the
    // file, an old file stays whole, no temporary file is left.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("target folder missing") << u"missing"_s;
        QTest::newRow("read-only folder") << u"read-only"_s;
        QTest::newRow("full disk") << u"full"_s;
    }
    void saveFailures()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        TmpfsMounts mounts;
        const QString volume = dir.filePath(u"vol"_s);
        QString file = volume + u"/Protokoll.rtf"_s;
        const QByteArray old = "altes Protokoll";
        if (kind == u"missing"_s) {
            file = dir.filePath(u"fehlt/Protokoll.rtf"_s);
        } else {
            if (!mounts.mount(QFile::encodeName(volume), "64k"))
                QSKIP("cannot mount a tmpfs (not root?)");
            QVERIFY(writeFile(file, old));
            if (kind == u"full"_s) {
                QVERIFY(TmpfsMounts::fill(QFile::encodeName(volume)));
            } else if (::mount(nullptr, QFile::encodeName(volume).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                               nullptr) != 0) {
                QSKIP("cannot remount the tmpfs read-only");
            }
        }
        Pair pair;
        QVERIFY(pair.fill([](Protocol &p) { manyLines(p, int(3 * Protocol::RecentLines)); }));
        QString error;
        QVERIFY(!ProtocolFile::saveRtf(pair.spooled, file, &error));
        QCOMPARE(error, u"Datei "_s + file + u" kann nicht erstellt werden"_s);
        if (kind == u"missing"_s) {
            QCOMPARE(entries(dir.path()), QStringList());
            return;
        }
        QCOMPARE(readAll(file), old);
        QStringList expected{u"Protokoll.rtf"_s};
        if (kind == u"full"_s)
            expected.prepend(u"filler"_s);
        QCOMPARE(entries(volume), expected);
        // The spool is untouched by the failure: a later save elsewhere works.
        const QString elsewhere = dir.filePath(u"p.rtf"_s);
        QVERIFY(ProtocolFile::saveRtf(pair.spooled, elsewhere));
        QCOMPARE(readAll(elsewhere), ProtocolFile::toRtf(pair.inMemory));
    }

    // /P/dev/null in a cron job: written into, never replaced.
    void devNullWrittenInPlace()
    {
        struct stat before;
        QCOMPARE(::stat("/dev/null", &before), 0);
        QVERIFY(S_ISCHR(before.st_mode));
        Protocol protocol;
        QVERIFY(protocol.setSettledLines(Protocol::Settled::Spooled));
        manyLines(protocol, int(3 * Protocol::RecentLines));
        QString error;
        QVERIFY(ProtocolFile::saveRtf(protocol, QByteArray("/dev/null"), &error));
        QCOMPARE(error, QString());
        struct stat after;
        QCOMPARE(::stat("/dev/null", &after), 0);
        QVERIFY(S_ISCHR(after.st_mode));
        QCOMPARE(after.st_rdev, before.st_rdev);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // The spool's file has no name: nothing is left in the temporary folder, even
    // while the spool is open.
    void spoolLeavesNoName()
    {
        QTemporaryDir tmp;
        TempDirGuard guard(QFile::encodeName(tmp.path()));
        {
            Protocol protocol;
            QVERIFY(protocol.setSettledLines(Protocol::Settled::Spooled));
            manyLines(protocol, int(3 * Protocol::RecentLines));
            QCOMPARE(entries(tmp.path()), QStringList());
            QVERIFY(!ProtocolFile::toRtf(protocol).isEmpty());
        }
        QCOMPARE(entries(tmp.path()), QStringList());
    }

    // Without a place for the spool every line stays in memory, as in the window.
    void noSpoolKeepsLinesInMemory_data()
    {
        QTest::addColumn<QString>("tmpdir");
        QTest::newRow("TMPDIR missing") << u"fehlt"_s;
        QTest::newRow("TMPDIR a file") << u"datei"_s;
    }
    void noSpoolKeepsLinesInMemory()
    {
        QFETCH(QString, tmpdir);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(u"datei"_s), "x"));
        Protocol protocol;
        {
            TempDirGuard guard(QFile::encodeName(dir.filePath(tmpdir)));
            QVERIFY(!protocol.setSettledLines(Protocol::Settled::Spooled));
        }
        QCOMPARE(protocol.settledLines(), Protocol::Settled::InMemory);
        manyLines(protocol, int(3 * Protocol::RecentLines));
        QCOMPARE(protocol.lines().size(), 3 * Protocol::RecentLines);
        QCOMPARE(protocol.firstLineInMemory(), 0);
        QCOMPARE(entries(dir.path()), QStringList{u"datei"_s});
    }

    // The spool's own folder fills up during the run: the save fails with the usual
    // error and keeps the old file; the log file gets no block without the lines.
    void fullSpoolFailsTheSave()
    {
        QTemporaryDir dir;
        TmpfsMounts mounts;
        const QByteArray spoolFolder = QFile::encodeName(dir.filePath(u"spool"_s));
        if (!mounts.mount(spoolFolder, "64k"))
            QSKIP("cannot mount a tmpfs (not root?)");
        Protocol protocol;
        {
            TempDirGuard guard(spoolFolder);
            QVERIFY(protocol.setSettledLines(Protocol::Settled::Spooled));
        }
        manyLines(protocol, 4000); // far more than 64 KiB
        const QString file = dir.filePath(u"Protokoll.rtf"_s);
        QVERIFY(writeFile(file, "altes Protokoll"));
        QString error;
        QVERIFY(!ProtocolFile::saveRtf(protocol, file, &error));
        QCOMPARE(error, ProtocolFile::cannotCreateText(file));
        QCOMPARE(readAll(file), QByteArray("altes Protokoll"));
        const QString log = dir.filePath(u"log.txt"_s);
        QVERIFY(writeFile(log, "frühere Läufe\r\n"));
        QVERIFY(!LogFile::append(protocol, false, QDateTime::currentDateTime(), log));
        QCOMPARE(readAll(log), "frühere Läufe\r\n"_ba);
        QCOMPARE(entries(dir.path()), (QStringList{u"log.txt"_s, u"Protokoll.rtf"_s, u"spool"_s}));
    }
};

ORDOVIX_TEST_MAIN(TestProtocolSpool)
#include "tst_protocolspool.moc"
