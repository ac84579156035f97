/*
 * Tests LogFile::append, which writes a protocol's text as CR LF lines followed by a line of 80
 * hashes to a log file. A file whose modification day is more than 365 days before the given date
 * is replaced instead of appended to. Separate tests cover the default path, the block written
 * with the protocol on and off, that age rule, and a path that cannot be written, where append
 * returns false and leaves the folder and the protocol as they were.
 */
#include "testmain.h"

#include "logfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QLocale german(QLocale::German, QLocale::Germany);
const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9));
// Every block ends with this line of 80 hashes, and the newline before CR LF is part of the
// expected bytes.
const QByteArray hashes = QByteArray(80, '#') + "\n\r\n";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates a file with the given content and sets its modification time to 23:59 on the given day,
// which is the age the append compares against.
void writeOld(const QString &path, const QByteArray &content, const QDate &lastWritten)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    QVERIFY(file.flush()); // closing later must not touch the time set here
    QVERIFY(file.setFileTime(QDateTime(lastWritten, QTime(23, 59, 0)), QFileDevice::FileModificationTime));
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathIsInTheDocumentsFolder()
    {
        // The test environment's HOME has a Documents folder.
        QCOMPARE(LogFile::defaultPath(), QDir::homePath() + u"/Documents/Ordovix_Protokoll.txt"_s);
    }

    void blockWithProtocolOn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Ordovix_Protokoll.txt"_s);
        Protocol protocol;
        protocol.setColour(ProtocolColour::Green);
        // The bold span (start 25, length 10) has no effect on the log file, which stores only
        // text; the empty line becomes a bare CR LF.
        protocol.add(u"Ok bei    : Erzeuge      /l/Größe.txt  in  /r"_s, 25, 10);
        protocol.add(QString());
        // With the bool false the protocol was on, so only its lines are written; the date
        // argument serves as today for the age check.
        QVERIFY(LogFile::append(protocol, false, start, path, QDate(2024, 3, 5), german));
        const QByteArray first = u"Ok bei    : Erzeuge      /l/Größe.txt  in  /r\r\n\r\n"_s.toUtf8() + hashes;
        QCOMPARE(readAll(path), first);
        // A second run appends.
        QVERIFY(LogFile::append(protocol, false, start, path, QDate(2024, 3, 5), german));
        QCOMPARE(readAll(path), first + first);
    }

    // With the protocol off only what was written despite the switch appears, then
    // the three notice lines and the "#" line.
    void blockWithProtocolOff()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log.txt"_s);
        Protocol protocol;
        protocol.add(u"Achtung: Protokoll ist unvollständig, da es zwischendurch abgeschaltet war!"_s);
        // With the flag set, the start time is formatted with the German locale and written after
        // the protocol's own lines.
        QVERIFY(LogFile::append(protocol, true, start, path, QDate(2024, 3, 5), german));
        QCOMPARE(readAll(path),
                 u"Achtung: Protokoll ist unvollständig, da es zwischendurch abgeschaltet war!\r\n"
                 u"Ergebnis der Synchronisation:\r\n"
                 u"Start: 05.03.2024 14:07:09\r\n"
                 u"Protokollierung war ausgeschaltet!\n\r\n"_s.toUtf8()
                     + hashes);
    }

    // A file last written 365 days ago is appended to, one of 366 days is replaced.
    void resetAfter365Days_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("kept");
        QTest::newRow("today") << 0 << true;
        QTest::newRow("365 days") << 365 << true;
        QTest::newRow("366 days") << 366 << false;
        QTest::newRow("three years") << 3 * 365 << false;
        QTest::newRow("in the future") << -10 << true;
    }
    void resetAfter365Days()
    {
        QFETCH(int, age);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log.txt"_s);
        // From 2025-03-01, 365 days back is 2024-03-01 and 366 days back is 2024-02-29, so the
        // leap day sits right on the boundary between kept and replaced.
        const QDate today(2025, 3, 1); // the year before has 29 February
        const QByteArray old = "alter Block\r\n" + hashes;
        writeOld(path, old, today.addDays(-age));
        Protocol protocol;
        protocol.add(u"neu"_s);
        QVERIFY(LogFile::append(protocol, false, start, path, today, german));
        const QByteArray block = "neu\r\n" + hashes;
        // A replaced file holds only the new block, with nothing of the old one before it.
        QCOMPARE(readAll(path), kept ? old + block : block);
    }

    void unwritableFileIsSkipped_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("folder missing") << u"fehlt/log.txt"_s;
        QTest::newRow("a folder of that name") << u"Ordner"_s;
    }
    void unwritableFileIsSkipped()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        // The folder exists in both rows: one row uses a missing parent folder, the other names
        // this folder itself as the log path.
        QVERIFY(QDir(dir.path()).mkdir(u"Ordner"_s));
        Protocol protocol;
        protocol.add(u"x"_s);
        // Failure shows only in the return value: no missing folder is created, the folder named
        // as the path stays as it was, and the protocol still holds its line.
        QVERIFY(!LogFile::append(protocol, false, start, dir.filePath(relative), QDate(2024, 3, 5), german));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"Ordner"_s});
        QCOMPARE(protocol.lineCount(), 1);
    }
};

ORDOVIX_TEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
