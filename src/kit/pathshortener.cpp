#include "pathshortener.h"

#include <QFontMetrics>

using namespace Qt::StringLiterals;

namespace {

const QString dotsFolder = u".../"_s;

// One step: the first folder of `folders` ("/a/b/" or "/.../b/") gives way to "...".
QString cutFirstFolder(const QString &folders)
{
    if (folders == u"/"_s)
        return {};
    const bool rooted = folders.startsWith(u'/');
    QString rest = rooted ? folders.mid(1) : folders;
    if (rest.startsWith(dotsFolder))
        rest.remove(0, dotsFolder.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0)
        return rooted ? u"/"_s : QString();
    rest.remove(0, slash + 1);
    return (rooted ? u"/"_s : QString()) + dotsFolder + rest;
}

} // namespace

QString PathShortener::shorten(const QString &path, int maxWidth,
                               const std::function<int(const QString &)> &textWidth)
{
    const qsizetype lastSlash = path.lastIndexOf(u'/');
    QString folders = path.left(lastSlash + 1);
    const QString name = path.mid(lastSlash + 1);
    // Every step shortens the folder part, so the loop ends; the bound is a safety net.
    for (qsizetype steps = path.size() + 2; steps > 0; --steps) {
        if (folders.isEmpty() || textWidth(folders + name) <= maxWidth)
            break;
        if (folders == u'/' + dotsFolder)
            folders = dotsFolder;
        else
            folders = cutFirstFolder(folders);
    }
    return folders + name;
}

QString PathShortener::shorten(const QString &path, int maxWidth, const QFontMetrics &metrics)
{
    return shorten(path, maxWidth,
                   [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}
