#pragma once

#include <QByteArray>

// The freedesktop.org trash, in raw bytes so that any file name works. Items are only
// ever moved by rename; what cannot be renamed into a trash stays where it is.
class Trash
{
public:
    // $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is unset or relative.
    static QByteArray homeTrash();
    // Moves the item at the absolute `path` into the home trash when it is on the
    // same file system, otherwise into $topdir/.Trash/$uid or $topdir/.Trash-$uid of
    // its mount. Returns 0 or the errno. `trashedAs` receives the path in files/.
    static int move(const QByteArray &path, QByteArray *trashedAs = nullptr);
    // The same for the entry `name` inside the open folder `folder` (AT_FDCWD: `name`
    // is a path), so that a folder on the way swapped for a link is not followed;
    // `path` is its absolute path, for the trash's record.
    static int moveAt(int folder, const QByteArray &name, const QByteArray &path, QByteArray *trashedAs = nullptr);
};
