#pragma once

#include <QByteArray>

class FileSystem;

// Ctrl+click in one tree looks for the matching folder on the other side.
class FolderMatch
{
public:
    // The folder to select on the other side, or empty. Tried in order: the changed
    // folder's place below its mount point, put under the other side's mount point;
    // the other folder's subfolder of the same name; its sibling of that name. A
    // candidate that is the changed folder itself (one volume) is passed over.
    static QByteArray find(FileSystem &fs, const QByteArray &changed, const QByteArray &other);
};
