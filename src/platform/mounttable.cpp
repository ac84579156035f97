/*
 * Reads mount lists into plain values. parse splits each mountinfo line on blanks and finds the
 * lone "-" separator, since the number of optional fields before it varies. decode undoes
 * three-digit octal escapes in names. mountPointOf picks the deepest mount point covering a path.
 * current reads the live file and hands its text to parse.
 */
#include "mounttable.h"

#include <QFile>

QByteArray MountTable::decode(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    const auto isOctal = [](char d) { return d >= '0' && d <= '7'; };
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // An escape needs exactly three octal digits after the backslash; a shorter or non-octal
        // tail is copied unchanged. Example: "a\040b" gives 'a', then (0<<6)|(4<<3)|0 = 32, a
        // blank, then 'b'.
        if (c == '\\' && i + 3 < field.size() && isOctal(field.at(i + 1)) && isOctal(field.at(i + 2))
            && isOctal(field.at(i + 3))) {
            out.append(char(((field.at(i + 1) - '0') << 6) | ((field.at(i + 2) - '0') << 3)
                            | (field.at(i + 3) - '0')));
            i += 3;
            continue;
        }
        out.append(c);
    }
    return out;
}

QList<MountTable::Mount> MountTable::parse(const QByteArray &mountinfo)
{
    // Line: id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    QList<Mount> mounts;
    for (const QByteArray &line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 10)
            continue;
        // The search starts at field 6 because fields 0 to 5 are fixed, and the separator must
        // leave room for the type and source after it.
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        mounts.append(Mount{decode(fields.at(4)), decode(fields.at(dash + 1)), decode(fields.at(dash + 2)),
                            fields.at(0).toInt()});
    }
    return mounts;
}

QList<QByteArray> MountTable::parseFstab(const QByteArray &fstab)
{
    // Line: source mountpoint type options dump pass; "#" starts a comment.
    QList<QByteArray> points;
    for (const QByteArray &line : fstab.split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        const QList<QByteArray> fields = text.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const QByteArray point = decode(fields.at(1));
        if (point.startsWith('/'))
            points.append(point);
    }
    return points;
}

QList<MountTable::Mount> MountTable::current()
{
    // /proc files report size 0, so read until the end rather than by size.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

QByteArray MountTable::mountPointOf(const QList<Mount> &mounts, const QByteArray &resolvedPath)
{
    QByteArray best;
    for (const Mount &m : mounts) {
        const QByteArray &mp = m.mountPoint;
        const bool contains = mp == "/"
            || resolvedPath == mp
            || (resolvedPath.startsWith(mp) && resolvedPath.at(mp.size()) == '/');
        // With ">=", a later mount on the same point replaces an earlier one. The '/' check keeps
        // "/media" from containing "/mediax". For "/media/usb/x" with "/", "/media" and
        // "/media/usb", the last wins.
        if (contains && mp.size() >= best.size())
            best = mp;
    }
    return best;
}
