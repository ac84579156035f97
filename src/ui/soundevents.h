#pragma once

#include "soundchoices.h"

#include <QString>

class SoundPlayer;

// When the two event sounds play: after the deletion step and at the end of a run.
// Every sound first stops all sounds, so at most one plays at a time.
class SoundEvents
{
public:
    static const QString Gong;    // built-in sound after deleting
    static const QString Fanfare; // built-in sound at the end

    explicit SoundEvents(SoundPlayer *player) : m_player(player) {}
    void setPlayer(SoundPlayer *player) { m_player = player; }

    // Whether the sound of each moment is due (its choice is not "none" and its
    // conditions hold).
    static bool deletionSoundDue(const SoundChoices &c, int deletionTotal, bool pauseOn);
    static bool endSoundDue(const SoundChoices &c, bool batchMode, qint64 syncedOrFailed);
    // What would play after the deletion step (empty: nothing). `pauseOn` is the
    // effective "pause after deleting" (enabled and checked).
    static QString deletionSound(const SoundChoices &c, int deletionTotal, bool pauseOn);
    // What would play at the end of a run; `syncedOrFailed` is FilesSynced + FilesFailed.
    static QString endSound(const SoundChoices &c, bool batchMode, qint64 syncedOrFailed);

    void playDeletionSound(const SoundChoices &c, int deletionTotal, bool pauseOn);
    void playEndSound(const SoundChoices &c, bool batchMode, qint64 syncedOrFailed);
    void stopAll();

private:
    void play(const QString &sound);

    SoundPlayer *m_player;
};
