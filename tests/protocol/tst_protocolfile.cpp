/*
 * Tests ProtocolFile's RTF and plain-text export. The RTF is read back by the external unrtf tool
 * as HTML and loaded into a QTextDocument. Its lines are compared with the protocol's, and colour,
 * weight and underline are checked at chosen words. Byte-level checks of toRtf pin down the
 * escapes and Windows-1252 fallbacks. Other tests cover replacing an existing file without leaving
 * a temporary one, the error text on failure, a full tmpfs that keeps the old file whole, and
 * fifos, device nodes, symlinks and non-UTF-8 names being written in place rather than replaced.
 */
#include "testmain.h"

#include "protocolfile.h"
#include "tmpfsmounts.h"
#include "treefixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// unrtf, like HTML, folds runs of blanks into one; the texts are compared that way.
QString foldBlanks(QString text)
{
    // Static, so the expression is compiled once for all lines; both ordinary and no-break spaces
    // are folded, then the ends are trimmed.
    static const QRegularExpression blanks(u"[ \u00A0]+"_s);
    return text.replace(blanks, u" "_s).trimmed();
}

QByteArray runUnrtf(const QString &option, const QString &file)
{
    QProcess unrtf;
    unrtf.start(u"unrtf"_s, {option, file});
    // Any failure, including the 30-second timeout or a non-zero exit code, yields an empty array,
    // which callers check for or compare against.
    if (!unrtf.waitForFinished(30000) || unrtf.exitStatus() != QProcess::NormalExit
        || unrtf.exitCode() != 0)
        return {};
    return unrtf.readAllStandardOutput();
}

// A protocol with what a real one holds: colours, styles, bold names, umlauts,
// other scripts, characters that RTF itself uses.
void fill(Protocol &protocol)
{
    // Attributes change between lines, so each line of the read-back text can be checked for its
    // own colour and style.
    protocol.setAttributes(ProtocolColour::Red, ProtocolStyle::BoldUnderlined);
    protocol.add(u"Batchmode gestartet mit Steuerdatei: "_s);
    protocol.setAttributes(ProtocolColour::Black, ProtocolStyle::Plain);
    protocol.add(u"Start: 05.03.2024 14:07:09"_s);
    protocol.setColour(ProtocolColour::Green);
    const QString copied = u"Ok bei    : Erzeuge      /home/jörg/Größe_Übersicht.ods  in  /mnt/Ärger"_s;
    // The span starts at Größe and covers 19 characters: Größe 5, the underscore 1, Übersicht 9
    // and .ods 4.
    protocol.add(copied, copied.indexOf(u"Größe"_s), 19); // "Größe_Übersicht.ods"
    protocol.setColour(ProtocolColour::Fuchsia);
    // Start 25 with length 0 marks nothing, so the text after Lösche stays in normal weight. The
    // line mixes Cyrillic, Japanese, an emoji beyond 16 bits, the euro sign and typographic quotes
    // and dash.
    protocol.add(u"Ok bei    : Lösche       /r/Данные/日本語/😀x €5 “quoted” – dash/"_s, 25, 0);
    protocol.setColour(ProtocolColour::Red);
    // Backslash and braces are RTF syntax characters and must arrive as plain text.
    protocol.add(u"Fehler bei: Erzeuge      C:\\odd{name}.txt (Keine Berechtigung)"_s);
    protocol.add(QString());
    protocol.setAttributes(ProtocolColour::Blue, ProtocolStyle::Bold);
    protocol.add(u"3 / 10 Ordner / Dateien insgesamt gem. Filterbedingungen untersucht,"_s);
}

} // namespace

class TestProtocolFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without unrtf the whole test case fails up front rather than each test failing on its
        // own.
        if (QStandardPaths::findExecutable(u"unrtf"_s).isEmpty())
            QFAIL("unrtf is missing (tools/deps.sh installs it)");
    }

    // unrtf reads the file back with every character, colour and style.
    void readBackByUnrtf()
    {
        Protocol protocol;
        fill(protocol);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Protokoll.rtf"_s);
        QString error;
        // On success the error string is left empty.
        QVERIFY(ProtocolFile::saveRtf(protocol, file, &error));
        QVERIFY(error.isEmpty());

        const QByteArray html = runUnrtf(u"--html"_s, file);
        QVERIFY(!html.isEmpty());
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html));
        const QString text = document.toPlainText();
        QStringList readLines = text.split(QLatin1Char('\n'));
        // Trailing blank lines in unrtf's output are dropped; the empty protocol line in the
        // middle is kept and compares as an empty string.
        while (!readLines.isEmpty() && readLines.last().trimmed().isEmpty())
            readLines.removeLast();
        QStringList expected;
        for (const ProtocolLine &line : protocol.lines())
            expected << foldBlanks(line.text);
        for (QString &line : readLines)
            line = foldBlanks(line);
        QCOMPARE(readLines, expected);

        // Looks one character into the word, because QTextCursor::charFormat returns the format of
        // the character before the cursor position.
        auto formatAt = [&](const QString &word) {
            const int at = int(text.indexOf(word));
            Q_ASSERT(at >= 0);
            QTextCursor cursor(&document);
            cursor.setPosition(at + 1);
            return cursor.charFormat();
        };
        struct Expect { QString word; QColor colour; bool bold; bool underline; };
        const QList<Expect> expects = {
            {u"Batchmode"_s, QColor(0xFF, 0, 0), true, true},
            {u"Start"_s, QColor(0, 0, 0), false, false},
            {u"Erzeuge"_s, QColor(0, 0x80, 0), false, false},
            {u"Größe"_s, QColor(0, 0x80, 0), true, false},
            {u"in /mnt"_s, QColor(0, 0x80, 0), false, false},
            {u"Lösche"_s, QColor(0xFF, 0, 0xFF), false, false},
            {u"odd"_s, QColor(0xFF, 0, 0), false, false},
            {u"Ordner /"_s, QColor(0, 0, 0xFF), true, false},
        };
        for (const Expect &e : expects) {
            const QTextCharFormat format = formatAt(e.word);
            QCOMPARE(format.foreground().color(), e.colour);
            QCOMPARE(format.fontWeight() >= QFont::Bold, e.bold);
            QCOMPARE(format.fontUnderline(), e.underline);
        }
        // Übersicht lies inside the 19-character bold span, after the underscore, so the span
        // reaches past the first word.
        QVERIFY(formatAt(u"Übersicht"_s).fontWeight() >= QFont::Bold);
    }

    // unrtf's text output is Latin-1; German text comes through intact.
    void umlautsInUnrtfText()
    {
        Protocol protocol;
        protocol.add(u"Ältere Dateien: Größe, Übersicht, Lösche – äöüß ÄÖÜ"_s);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"p.rtf"_s);
        QVERIFY(ProtocolFile::saveRtf(protocol, file));
        const QString text = QString::fromLatin1(runUnrtf(u"--text"_s, file));
        QVERIFY2(text.contains(u"Ältere Dateien: Größe, Übersicht, Lösche"_s), qPrintable(text));
        QVERIFY(text.contains(u"äöüß ÄÖÜ"_s));
    }

    void rtfIsAsciiWithUnicodeEscapes()
    {
        Protocol protocol;
        protocol.add(u"ü€日😀\\{}"_s);
        const QByteArray rtf = ProtocolFile::toRtf(protocol);
        for (const char c : rtf)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
        // Unicode escape plus Windows-1252 fallback; "?" where the code page has none;
        // a character beyond 16 bits as its two UTF-16 halves.
        QVERIFY(rtf.contains("\\u252\\'fc\\u8364\\'80\\u26085\\'3f\\u-10179\\'3f\\u-8704\\'3f\\\\\\{\\}\\par"));
    }

    // Plain text goes in runs, escapes in between: each comes out in its place.
    void escapesBetweenPlainRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("rtf");
        // Braces and backslash get a backslash, a tab becomes the tab control word plus a blank,
        // and a control character becomes a hex escape.
        QTest::newRow("braces and backslash inside") << u"a{b}c\\d"_s << QByteArray("a\\{b\\}c\\\\d\\par");
        QTest::newRow("tab") << u"x\ty"_s << QByteArray("x\\tab y\\par");
        QTest::newRow("control character") << u"a\u0001b"_s << QByteArray("a\\'01b\\par");
        QTest::newRow("escape at the end") << u"ende}"_s << QByteArray("ende\\}\\par");
        // 600 plain characters, an escape and one more plain character check that a long run is
        // written whole before the escape and that the text after it is not lost.
        QTest::newRow("a long run, then more") << QString(600, u'a') + u"\u00fcz"_s
                                               << QByteArray(600, 'a') + "\\u252\\'fcz\\par";
    }

    void escapesBetweenPlainRuns()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, rtf);
        Protocol protocol;
        protocol.add(text);
        const QByteArray written = ProtocolFile::toRtf(protocol);
        // On failure the message shows the end of the written RTF, where the expected piece should
        // be.
        QVERIFY2(written.contains(rtf), written.right(rtf.size() + 40).constData());
    }

    void saveReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Protokoll.rtf"_s);
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The old file is far longer than the new RTF, so the exact comparison below shows
            // that no old bytes remain at its end.
            old.write(QByteArray(10000, 'x'));
        }
        Protocol protocol;
        protocol.add(u"neu"_s);
        QVERIFY(ProtocolFile::saveRtf(protocol, file));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), ProtocolFile::toRtf(protocol));
        // No temporary file stays behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Protokoll.rtf"_s});
    }

    void saveFailureNamesTheFile_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("folder does not exist") << u"fehlt/Protokoll.rtf"_s;
        QTest::newRow("a folder stands there") << u"Ordner"_s;
    }
    void saveFailureNamesTheFile()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"Ordner"_s));
        const QString file = dir.filePath(relative);
        Protocol protocol;
        protocol.add(u"Zeile"_s);
        QString error;
        QVERIFY(!ProtocolFile::saveRtf(protocol, file, &error));
        QCOMPARE(error, u"Datei "_s + file + u" kann nicht erstellt werden"_s);
        QVERIFY(!ProtocolFile::savePlainText(protocol, file, u"\n"_s, &error));
        QCOMPARE(error, u"Datei "_s + file + u" kann nicht erstellt werden"_s);
        QCOMPARE(protocol.lineCount(), 1);
        // Neither save creates the missing folder or writes anything inside the folder that stands
        // at the path.
        QVERIFY(!QFileInfo(dir.filePath(u"fehlt"_s)).exists());
        QVERIFY(QFileInfo(dir.filePath(u"Ordner"_s)).isDir());
        QCOMPARE(QDir(dir.filePath(u"Ordner"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{u"Ordner"_s});
    }

    // A full disk: the write fails only when the buffered bytes reach the disk, and
    // the old file must still be there afterwards, whole.
    void fullDiskKeepsTheOldFile()
    {
        QTemporaryDir dir;
        TmpfsMounts mounts;
        const QString volume = dir.filePath(u"voll"_s);
        if (!mounts.mount(QFile::encodeName(volume), "64k"))
            QSKIP("cannot mount a tmpfs (not root?)");
        const QString file = volume + u"/Protokoll.rtf"_s;
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Fifteen bytes of old content are written, then the rest of the 64 KiB volume is
            // filled so that the new protocol cannot fit.
            QCOMPARE(old.write("altes Protokoll"), 15);
            old.close();
            QVERIFY(TmpfsMounts::fill(QFile::encodeName(volume)));
        }
        Protocol protocol;
        // The 200 lines are more data than the filled volume can take.
        for (int i = 0; i < 200; ++i)
            protocol.add(u"Ok bei    : Erzeuge      /quelle/datei-%1.txt  in  /ziel"_s.arg(i));
        QString error;
        QVERIFY(!ProtocolFile::saveRtf(protocol, file, &error));
        QCOMPARE(error, u"Datei "_s + file + u" kann nicht erstellt werden"_s);
        // The plain-text save fails in the same way; its message is not checked again.
        QVERIFY(!ProtocolFile::savePlainText(protocol, file, u"\n"_s, &error));
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("altes Protokoll"));
        // Besides filler, which filling the volume left, only the old protocol remains, so no
        // temporary file stays after the failure.
        QCOMPARE(QDir(volume).entryList(QDir::Files | QDir::Hidden), (QStringList{u"filler"_s, u"Protokoll.rtf"_s}));
    }

    void plainText()
    {
        Protocol protocol;
        protocol.setColour(ProtocolColour::Green);
        // The bold span and the colour are lost in plain text. The given separator ends each line,
        // so the empty line becomes a bare CR LF.
        protocol.add(u"Ok bei    : Größe"_s, 12, 5);
        protocol.add(QString());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"p.txt"_s);
        QVERIFY(ProtocolFile::savePlainText(protocol, file, u"\r\n"_s));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), u"Ok bei    : Größe\r\n\r\n"_s.toUtf8());
    }

    // A fifo or a device named as the protocol file (/P/dev/null in a cron job) is
    // written into, never replaced by a regular file.
    void fifoWrittenInPlace()
    {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath(u"pipe"_s));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        Protocol protocol;
        fill(protocol);

        // Nobody reads: it fails at once instead of waiting, and stays a fifo.
        QString error;
        // The error text is the same one cannotCreateText builds for the fifo's path.
        QVERIFY(!ProtocolFile::saveRtf(protocol, fifo, &error));
        QCOMPARE(error, ProtocolFile::cannotCreateText(QFile::decodeName(fifo)));

        // Opening the read end non-blocking does not wait for a writer, and an open reader lets
        // the next save succeed.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QVERIFY(ProtocolFile::saveRtf(protocol, fifo, &error));
        // A single read of up to 64 KiB is expected to return the whole RTF of the filled
        // protocol.
        QByteArray received(1 << 16, '\0');
        const ssize_t n = ::read(reader, received.data(), size_t(received.size()));
        ::close(reader);
        QCOMPARE(received.left(n), ProtocolFile::toRtf(protocol));
        struct stat st;
        QCOMPARE(::lstat(fifo.constData(), &st), 0);
        // The path is still a fifo, and nothing else was created in the folder.
        QVERIFY(S_ISFIFO(st.st_mode));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"pipe"_s});
    }

    void deviceWrittenInPlace()
    {
        QTemporaryDir dir;
        const QByteArray null = QFile::encodeName(dir.filePath(u"null"_s));
        // Without permission to make device nodes, the test is skipped rather than failed.
        if (::mknod(null.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (needs root)");
        Protocol protocol;
        fill(protocol);
        // Both formats are written to the node. Afterwards it must still be a character device
        // with the same device numbers, so it was not replaced by a regular file.
        QVERIFY(ProtocolFile::saveRtf(protocol, null));
        QVERIFY(ProtocolFile::savePlainText(protocol, QFile::decodeName(null)));
        struct stat st;
        QCOMPARE(::lstat(null.constData(), &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
        QCOMPARE(st.st_rdev, makedev(1, 3));
    }

    // A link keeps being a link, its file gets the protocol; a name that is not
    // UTF-8 is written as it is.
    void linksAndByteNames()
    {
        TreeFixture tree; // removes names that are not UTF-8, too
        const QByteArray root = tree.root();
        QFile target(QFile::decodeName(tree.path("real.rtf")));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.close();
        // ReadOwner, WriteOwner and ReadGroup give 0400 + 0200 + 0040 = 0640, the mode checked
        // after saving.
        QVERIFY(target.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // A relative link target, resolved inside the fixture root.
        QCOMPARE(::symlink("real.rtf", (root + "/link.rtf").constData()), 0);
        Protocol protocol;
        protocol.add(u"Zeile"_s);
        // Saving through the link writes into real.rtf and leaves link.rtf a link.
        QVERIFY(ProtocolFile::saveRtf(protocol, root + "/link.rtf"));
        struct stat st;
        QCOMPARE(::lstat((root + "/link.rtf").constData(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), ProtocolFile::toRtf(protocol));
        QCOMPARE(::lstat((root + "/real.rtf").constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0640u); // the old file's permissions

        // The name is passed as raw bytes; the size check shows that the full RTF was written
        // under exactly that name.
        const QByteArray name = root + "/prot\xe9.rtf";
        QVERIFY(ProtocolFile::saveRtf(protocol, name));
        QCOMPARE(::lstat(name.constData(), &st), 0);
        QCOMPARE(qint64(st.st_size), ProtocolFile::toRtf(protocol).size());
    }
};

ORDOVIX_TEST_MAIN_IMPL(TestProtocolFile, QGuiApplication)
#include "tst_protocolfile.moc"
