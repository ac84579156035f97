#pragma once

#include <QByteArray>

// What is going on with a mounted volume, before a job is started on it.
class VolumeState
{
public:
    // The file system holding `path` is mounted read-only.
    static bool isReadOnly(const QByteArray &path);
    // A file-system check (fsck, e2fsck, ...) has the device `source` on its command
    // line. `procFolder` is a seam for tests.
    static bool isBeingChecked(const QByteArray &source, const QByteArray &procFolder = "/proc");
};
