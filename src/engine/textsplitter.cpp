/*
 * Cuts a text at delimiter characters; a lone delimiter code from 1 to 4 stands for a whole class
 * of characters instead of itself.
 */
#include "textsplitter.h"

namespace {

bool isDelimiter(QChar c, const QString &delimiters)
{
    // The class codes count only as the sole delimiter; among other characters they match just
    // themselves.
    if (delimiters.size() == 1) {
        switch (delimiters.at(0).unicode()) {
        case TextSplitter::AtNonAlphanumeric:
            return !c.isLetterOrNumber();
        case TextSplitter::AtNonLetter:
            return !c.isLetter();
        case TextSplitter::AtAlphanumeric:
            return c.isLetterOrNumber();
        case TextSplitter::AtLetter:
            return c.isLetter();
        default:
            return c == delimiters.at(0);
        }
    }
    return delimiters.contains(c);
}

} // namespace

qsizetype TextSplitter::split(const QString &text, const QString &delimiters, QStringList &list,
                              bool skipEmpty)
{
    if (text.isEmpty())
        return 0;
    list.clear();
    if (delimiters.isEmpty()) {
        list.append(text);
        return 1;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isDelimiter(text.at(i), delimiters))
            continue;
        // With "," and "a,,b": pieces a, empty, b without skipEmpty; a and b with it.
        if (i > start || !skipEmpty)
            list.append(text.mid(start, i - start));
        start = i + 1;
    }
    if (start < text.size())
        list.append(text.mid(start));
    else if (!skipEmpty) // the text ends with a delimiter
        list.append(QString());
    return list.size();
}
