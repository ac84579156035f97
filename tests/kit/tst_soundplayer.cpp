/*
 * Checks the built-in sounds and the sound player's guards. A small WAV reader turns the embedded
 * resources into samples scaled to -1..1, so each sound's format, length, loudness and fade-out
 * can be checked. Running the SOUNDSYNTH tool must reproduce the embedded bytes exactly. The
 * player's static helpers decide which paths it refuses and which playback route it takes. Tests
 * that need audio output either skip or only check refusal when hasAudioOutput reports none, so
 * the suite also runs without a device.
 */
#include "mediasoundplayer.h"
#include "testmain.h"

#include <QSoundEffect>
#include <QtEndian>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Fields parsed from a WAV file. All of them stay zero and samples stays empty when a header check
// fails, so a bad file shows up as format 0 in the comparisons rather than as a crash.
struct Wave
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int format = 0;
    // Channels are interleaved as read, so with one channel the count divided by rate gives the
    // length in seconds.
    QList<double> samples; // -1 .. 1
};

// Reads a plain PCM file: RIFF header, "fmt " and "data" chunks.
Wave readWave(const QByteArray &bytes)
{
    Wave w;
    // 44 bytes is the smallest header that holds the RIFF header and both chunk headers. Shorter
    // input is returned empty before any fixed offset is read.
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return w;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    // The RIFF size excludes its own 8 bytes of id and size, so a 100-byte file must store 92. A
    // truncated or padded file is rejected.
    if (u32(4) != quint32(bytes.size() - 8))
        return w;
    // Chunks begin after the 12 bytes of "RIFF", the size and "WAVE".
    qsizetype at = 12;
    // Each chunk starts with a 4-byte id and a little-endian 32-bit size. The loop stops once no
    // full 8-byte header remains.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(at + 4);
        // Format tag, channels, rate and bits per sample lie at 8, 10, 12 and 22 bytes from the
        // chunk start.
        if (id == "fmt ") {
            w.format = u16(at + 8);
            w.channels = u16(at + 10);
            w.rate = int(u32(at + 12));
            w.bits = u16(at + 22);
        } else if (id == "data" && at + 8 + size <= bytes.size()) {
            // Steps bits/8 bytes per sample. 8-bit samples are unsigned and centred at 128, while
            // 16-bit samples are signed. For example, byte 0 gives -1.0 and a 16-bit 16384 gives
            // 0.5.
            for (qsizetype i = at + 8; i < at + 8 + size; i += w.bits / 8)
                w.samples.append(w.bits == 8 ? (quint8(bytes[i]) - 128) / 128.0
                                             : qint16(u16(i)) / 32768.0);
        }
        // Moves to the next chunk header.
        at += 8 + size;
    }
    return w;
}

// Returns the largest absolute sample in the half-open range [from, to), or 0 for an empty range.
// Indices must lie inside the list.
double peak(const QList<double> &s, qsizetype from, qsizetype to)
{
    double p = 0;
    for (qsizetype i = from; i < to; ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}

// An unreadable file gives an empty array, which readWave rejects.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The built-in sounds and the player's guards, without an audio device.
class TestSoundPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInSounds_data();
    void builtInSounds();
    void sameBytesEveryBuild();
    void builtInLoadsWithoutDevice();
    void refusesWhatCannotPlay();
    void playsAndStopsWithDevice();
    void choosesThePlayer_data();
    void choosesThePlayer();
};

void TestSoundPlayer::builtInSounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<double>("seconds");
    QTest::newRow("gong") << u"GONG"_s << 8000 << 8 << 4.1;
    QTest::newRow("fanfare") << u"FANFARE"_s << 22050 << 16 << 3.7;
}

void TestSoundPlayer::builtInSounds()
{
    QFETCH(QString, name);
    QFETCH(int, rate);
    QFETCH(double, seconds);
    // The URL must name the same resource that is read through the ":/" path below.
    const QUrl source = MediaSoundPlayer::builtInSource(name);
    QCOMPARE(source, QUrl(u"qrc:/sounds/"_s + name + u".wav"_s));
    const Wave w = readWave(readFile(u":/sounds/"_s + name + u".wav"_s));
    // Format tag 1 is uncompressed PCM, the only kind readWave decodes.
    QCOMPARE(w.format, 1);
    QCOMPARE(w.channels, 1);
    QCOMPARE(w.rate, rate);
    QTEST(w.bits, "bits");
    // Length is the sample count divided by the rate, with 0.05 s slack. The gong at 8000 Hz over
    // 4.1 s allows 32800 ± 400 samples.
    QVERIFY(std::abs(w.samples.size() / double(rate) - seconds) < 0.05);
    const qsizetype n = w.samples.size();
    // Loud but not clipped; sound all along the first half; silent at the very end.
    QVERIFY(peak(w.samples, 0, n) > 0.6);
    QVERIFY(peak(w.samples, 0, n) < 0.99);
    // Integer division splits n into tenths, so n = 32800 gives slices of 3280 samples.
    for (int tenth = 0; tenth < 5; ++tenth)
        QVERIFY2(peak(w.samples, n * tenth / 10, n * (tenth + 1) / 10) > 0.05, qPrintable(QString::number(tenth)));
    // The last rate/100 samples are the final 10 ms: 80 samples for the gong and 220 for the
    // fanfare.
    QVERIFY(peak(w.samples, n - rate / 100, n) < 0.02);
}

void TestSoundPlayer::sameBytesEveryBuild()
{
    QTemporaryDir dir;
    // Runs the generator with the temporary folder as its only argument. It must exit with 0 and
    // write both files there.
    QCOMPARE(QProcess::execute(QStringLiteral(SOUNDSYNTH), {dir.path()}), 0);
    for (const QString &name : {u"GONG.wav"_s, u"FANFARE.wav"_s})
        QCOMPARE(readFile(dir.filePath(name)), readFile(u":/sounds/"_s + name));
}

void TestSoundPlayer::builtInLoadsWithoutDevice()
{
    QSoundEffect effect;
    effect.setSource(MediaSoundPlayer::builtInSource(u"GONG"_s));
    // Loading is asynchronous, so the test waits for Ready, which needs no output device.
    QTRY_COMPARE(effect.status(), QSoundEffect::Ready);
    // Without an audio output nothing plays, and nothing hangs.
    if (!MediaSoundPlayer::hasAudioOutput()) {
        MediaSoundPlayer player;
        // stop after a refused play must still return.
        QVERIFY(!player.play(u"GONG"_s));
        player.stop();
    }
}

void TestSoundPlayer::refusesWhatCannotPlay()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"pipe.wav"_s);
    // A named pipe blocks any reader until a writer appears, so it must be refused.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A folder with a .wav name shows that the extension alone does not make a path playable.
    QDir(dir.path()).mkdir(u"folder.wav"_s);
    QVERIFY(!MediaSoundPlayer::isPlayableFile(fifo));
    QVERIFY(!MediaSoundPlayer::isPlayableFile(dir.filePath(u"folder.wav"_s)));
    QVERIFY(!MediaSoundPlayer::isPlayableFile(dir.filePath(u"missing.wav"_s)));
    QVERIFY(!MediaSoundPlayer::isPlayableFile(QString()));
    MediaSoundPlayer player;
    // The lower-case "gong" is tried too, while "GONG" plays in playsAndStopsWithDevice.
    for (const QString &path : {fifo, dir.filePath(u"folder.wav"_s), dir.filePath(u"missing.wav"_s), QString(),
                                u"gong"_s})
        QVERIFY2(!player.play(path), qPrintable(path));
}

// Only where an audio output exists (a private PulseAudio null sink will do).
void TestSoundPlayer::playsAndStopsWithDevice()
{
    if (!MediaSoundPlayer::hasAudioOutput())
        QSKIP("no audio output");
    MediaSoundPlayer player;
    QVERIFY(player.play(u"FANFARE"_s));
    QTRY_VERIFY(player.isPlaying());
    // The fanfare is about 3.7 s long, so the 15 s timeout shows that it ends on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 15000); // plays to its end
    QVERIFY(player.play(u"GONG"_s));
    QTRY_VERIFY(player.isPlaying());
    // No waiting here: stop must end playback at once.
    player.stop();
    QVERIFY(!player.isPlaying());
}

void TestSoundPlayer::choosesThePlayer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("effect");
    // A size of -1 creates no file, so the path stays the bare name, as for built-in sounds.
    QTest::newRow("built-in") << u"FANFARE"_s << qint64(-1) << true;
    QTest::newRow("wav") << u"a.wav"_s << qint64(100) << true;
    QTest::newRow("WAV upper case") << u"a.WAV"_s << qint64(100) << true;
    // 16 777 217 bytes, one byte over 16 MiB.
    QTest::newRow("wav above 16 MiB") << u"big.wav"_s << qint64(16 * 1024 * 1024 + 1) << false;
    QTest::newRow("mp3") << u"a.mp3"_s << qint64(100) << false;
    QTest::newRow("midi") << u"a.mid"_s << qint64(100) << false;
}

void TestSoundPlayer::choosesThePlayer()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QTemporaryDir dir;
    QString path = name;
    if (size >= 0) {
        path = dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file holds only zero bytes, so the choice seen here follows from the name and size.
        QVERIFY(f.resize(size));
    }
    QTEST(MediaSoundPlayer::usesSoundEffect(path), "effect");
}

ORDOVIX_TEST_MAIN(TestSoundPlayer)
#include "tst_soundplayer.moc"
