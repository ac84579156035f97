#pragma once

#include <QByteArray>
#include <QList>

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
};
