/*
 * Plays one built-in or file sound at a time through QtMultimedia, choosing QSoundEffect or
 * QMediaPlayer for each source. play() checks the source and the audio output before stopping the
 * current sound, then hands a resource or local file URL to playEffect() or playMedia(). Both
 * create their Qt objects on first use and reuse them afterwards; stop() and isPlaying() look only
 * at objects that exist.
 */
#include "mediasoundplayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QSoundEffect>

using namespace Qt::StringLiterals;

namespace {

// Larger WAV files go to QMediaPlayer instead.
constexpr qint64 MaxEffectBytes = 16 * 1024 * 1024;

} // namespace

MediaSoundPlayer::MediaSoundPlayer() = default;

MediaSoundPlayer::~MediaSoundPlayer()
{
    stop();
}

QUrl MediaSoundPlayer::builtInSource(const QString &name)
{
    if (name == "GONG"_L1 || name == "FANFARE"_L1)
        return QUrl(u"qrc:/sounds/"_s + name + u".wav"_s);
    return {};
}

bool MediaSoundPlayer::isPlayableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

bool MediaSoundPlayer::usesSoundEffect(const QString &path)
{
    // "GONG" and "FANFARE" count as effects although no such file exists.
    if (!builtInSource(path).isEmpty())
        return true;
    const QFileInfo info(path);
    return info.suffix().compare("wav"_L1, Qt::CaseInsensitive) == 0 && info.size() <= MaxEffectBytes;
}

bool MediaSoundPlayer::hasAudioOutput()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

bool MediaSoundPlayer::play(const QString &nameOrPath)
{
    const QUrl builtIn = builtInSource(nameOrPath);
    // A built-in name skips the file check; anything else must be a regular readable file.
    if (builtIn.isEmpty() && !isPlayableFile(nameOrPath))
        return false;
    if (!hasAudioOutput())
        return false;
    // Stopping first keeps a single sound going; the previous one ends even if the new one then
    // fails to start.
    stop();
    if (!builtIn.isEmpty())
        return playEffect(builtIn);
    const QUrl file = QUrl::fromLocalFile(QFileInfo(nameOrPath).absoluteFilePath());
    return usesSoundEffect(nameOrPath) ? playEffect(file) : playMedia(file);
}

bool MediaSoundPlayer::playEffect(const QUrl &source)
{
    if (!m_effect)
        m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(source);
    m_effect->play(); // plays once it has loaded
    // Loading is asynchronous, so only an error already known here gives false.
    return m_effect->status() != QSoundEffect::Error;
}

bool MediaSoundPlayer::playMedia(const QUrl &source)
{
    if (!m_media) {
        // Once this check passes, the player and its output are kept for every later media sound.
        if (QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty())
            return false;
        m_output = std::make_unique<QAudioOutput>();
        m_media = std::make_unique<QMediaPlayer>();
        m_media->setAudioOutput(m_output.get());
    }
    m_media->setSource(source);
    m_media->play();
    // As with effects, a decoding error found after this call is not reported here.
    return m_media->error() == QMediaPlayer::NoError;
}

bool MediaSoundPlayer::isPlaying() const
{
    return (m_effect && m_effect->isPlaying())
        || (m_media && m_media->playbackState() == QMediaPlayer::PlayingState);
}

void MediaSoundPlayer::stop()
{
    if (m_effect)
        m_effect->stop();
    if (m_media)
        m_media->stop();
}
