/*
 * Builds and reads the file lists that the clipboard and drags carry, keeping paths as raw bytes.
 * mimeData writes the same paths in four formats at once: a uri-list, the GNOME list with its
 * copy/cut word, the KDE cut flag and plain text. paths parses only the uri-list, and hasFiles is
 * built on it. isCut reads the two cut marks, and dropAction picks between copy and move from the
 * keys held and the volume.
 */
#include "fileclipboard.h"

#include <QMimeData>
#include <QString>

using namespace Qt::StringLiterals;

namespace {

const QString UriList = u"text/uri-list"_s;
const QString GnomeCopied = u"x-special/gnome-copied-files"_s;
const QString KdeCut = u"application/x-kde-cutselection"_s;

QByteArray urlOf(const QByteArray &path)
{
    return "file://" + path.toPercentEncoding("/");
}

} // namespace

QMimeData *FileClipboard::mimeData(const QList<QByteArray> &paths, bool cut)
{
    QByteArray uris;
    // The GNOME format is the word "cut" or "copy", then one URL per line.
    QByteArray gnome = cut ? "cut" : "copy";
    QByteArray text;
    for (const QByteArray &p : paths) {
        uris += urlOf(p) + "\r\n";
        gnome += '\n' + urlOf(p);
        text += p + '\n';
    }
    auto *data = new QMimeData;
    data->setData(UriList, uris);
    data->setData(GnomeCopied, gnome);
    data->setData(KdeCut, cut ? "1" : "0");
    data->setData(u"text/plain"_s, text);
    return data;
}

QList<QByteArray> FileClipboard::paths(const QMimeData *data)
{
    QList<QByteArray> result;
    if (!data || !data->hasFormat(UriList))
        return result;
    for (QByteArray line : data->data(UriList).split('\n')) {
        line = line.trimmed();
        // Each line is trimmed, so both CRLF and bare LF separators work; '#' lines are uri-list
        // comments.
        if (line.isEmpty() || line.startsWith('#') || !line.startsWith("file://"))
            continue;
        // file:///path or file://localhost/path; another host is not ours.
        const QByteArray rest = line.mid(7);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray host = rest.left(slash);
        if (!host.isEmpty() && host != "localhost")
            continue;
        QByteArray path = QByteArray::fromPercentEncoding(rest.mid(slash));
        // A trailing slash is dropped except on the root itself, so "/a/" and "/a" give the same
        // entry.
        if (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        if (!path.isEmpty() && !path.contains('\0'))
            result.append(path);
    }
    return result;
}

bool FileClipboard::hasFiles(const QMimeData *data)
{
    return !paths(data).isEmpty();
}

bool FileClipboard::isCut(const QMimeData *data)
{
    if (!data)
        return false;
    // The GNOME mark is checked first; the KDE flag decides only when that mark is absent or says
    // copy.
    if (data->hasFormat(GnomeCopied) && data->data(GnomeCopied).startsWith("cut"))
        return true;
    return data->hasFormat(KdeCut) && data->data(KdeCut).startsWith('1');
}

Qt::DropAction FileClipboard::dropAction(Qt::DropActions offered, Qt::KeyboardModifiers modifiers, bool sameVolume)
{
    const bool chosen = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    Qt::DropAction wanted = sameVolume ? Qt::MoveAction : Qt::CopyAction;
    if (modifiers & Qt::ControlModifier)
        wanted = Qt::CopyAction;
    else if (modifiers & Qt::ShiftModifier)
        wanted = Qt::MoveAction;
    if (offered & wanted)
        return wanted;
    const Qt::DropAction other = wanted == Qt::CopyAction ? Qt::MoveAction : Qt::CopyAction;
    // The fallback to the other action applies only when no key was held. For example, offered
    // Copy only, no key and the same volume: Move is wanted, is not offered, so Copy is returned.
    // With Shift held it returns IgnoreAction.
    return !chosen && (offered & other) ? other : Qt::IgnoreAction;
}
