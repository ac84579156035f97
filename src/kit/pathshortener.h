#pragma once

#include <QString>
#include <functional>

class QFontMetrics;

// Shortens a path to a width by replacing leading folder names with "..." one by one:
// /a/b/c/x.txt, /.../b/c/x.txt, /.../c/x.txt, /.../x.txt, .../x.txt, x.txt.
class PathShortener
{
public:
    // `textWidth` measures a candidate; the first candidate that fits is returned,
    // else the file name alone.
    static QString shorten(const QString &path, int maxWidth,
                           const std::function<int(const QString &)> &textWidth);
    static QString shorten(const QString &path, int maxWidth, const QFontMetrics &metrics);
};
