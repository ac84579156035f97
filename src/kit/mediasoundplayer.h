#pragma once

#include "soundplayer.h"

#include <QUrl>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;

// The sound player on QtMultimedia: QSoundEffect for the built-ins and WAV files up
// to 16 MiB (it loads the whole file), QMediaPlayer for the rest (MP3, MIDI where the
// back end can). Guards against faults seen on Debian 12 with Qt 6.4: without a
// default audio output nothing plays; a QMediaPlayer is created only when the back
// end can decode anything (it crashes in its constructor without GStreamer's base
// plugins); only regular files play (a fifo keeps QSoundEffect loading forever).
class MediaSoundPlayer : public SoundPlayer
{
public:
    MediaSoundPlayer();
    ~MediaSoundPlayer() override;

    bool play(const QString &nameOrPath) override;
    void stop() override;
    // A sound is playing now.
    bool isPlaying() const;

    // The resource of a built-in sound ("GONG" -> qrc:/sounds/GONG.wav); empty for others.
    static QUrl builtInSource(const QString &name);
    // A regular, readable file (symbolic links followed); fifos, folders, devices are not.
    static bool isPlayableFile(const QString &path);
    // Plays through QSoundEffect: built-ins and ".wav" files (any case) up to 16 MiB.
    static bool usesSoundEffect(const QString &path);
    // A default audio output exists.
    static bool hasAudioOutput();

private:
    bool playEffect(const QUrl &source);
    bool playMedia(const QUrl &source);

    std::unique_ptr<QSoundEffect> m_effect;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_media;
};
