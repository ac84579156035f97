#pragma once

#include <QByteArray>
#include <QList>
#include <Qt>

class QMimeData;

// File lists on the clipboard and in drags: text/uri-list with file:// URLs whose
// paths are the percent-encoded bytes (QUrl::toLocalFile would lose names that are
// not UTF-8), plus the cut marks of GNOME (x-special/gnome-copied-files "cut") and
// KDE (application/x-kde-cutselection "1"). Other URLs are ignored.
class FileClipboard
{
public:
    static QMimeData *mimeData(const QList<QByteArray> &paths, bool cut);
    static QList<QByteArray> paths(const QMimeData *data);
    static bool hasFiles(const QMimeData *data);
    static bool isCut(const QMimeData *data);
    // What a drop does: Strg copies, Umschalt moves, else a move on one file system
    // and a copy across; never an action the drag's source does not offer. Without a
    // key the other action stands in for one not offered; with one, nothing happens.
    static Qt::DropAction dropAction(Qt::DropActions offered, Qt::KeyboardModifiers modifiers, bool sameVolume);
};
