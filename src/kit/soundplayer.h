#pragma once

#include <QString>

// Plays one sound at a time, asynchronously: a built-in sound by name ("GONG",
// "FANFARE") or a sound file by path. Tests put a recording player in its place.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound; false when nothing plays (unknown, unreadable, no device).
    virtual bool play(const QString &nameOrPath) = 0;
    virtual void stop() = 0;
};
