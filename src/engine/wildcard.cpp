/*
 * Compiles a pattern of "*" and "?" into one of three kinds once, then matches names left to
 * right, taking each literal run at its first fitting place. The constructor collapses repeated
 * stars, folds the pattern when case is ignored and splits it so that each star leaves an empty
 * piece. matches() folds the name the same way and hands it to matchesFolded(), which walks the
 * pieces with findPattern().
 */
#include "wildcard.h"

#include "textsplitter.h"

using namespace Qt::StringLiterals;

Wildcard::Wildcard(const QString &pattern, bool ignoreCase)
    : m_pattern(pattern)
    , m_ignoreCase(ignoreCase)
{
    if (pattern.isEmpty()) {
        m_kind = Kind::EmptyOnly;
        return;
    }
    // "a**b" becomes "a*b", so a later step never sees two stars in a row, and "***" reduces to
    // the Any case.
    QString collapsed;
    collapsed.reserve(pattern.size());
    for (const QChar c : pattern) {
        if (c == u'*' && collapsed.endsWith(u'*'))
            continue;
        collapsed.append(c);
    }
    if (collapsed == u"*"_s) {
        m_kind = Kind::Any;
        return;
    }
    m_kind = Kind::Pieces;
    if (ignoreCase)
        collapsed = fold(collapsed);
    // Doubling makes every star show up as (at least) one empty piece.
    collapsed.replace(u'*', u"**"_s);
    TextSplitter::split(collapsed, u"*"_s, m_pieces, false);
}

bool Wildcard::matches(const QString &name) const
{
    // Only the Pieces kind compares characters, so the other kinds and case-sensitive patterns
    // skip folding the name.
    if (m_kind != Kind::Pieces || !m_ignoreCase)
        return matchesFolded(name);
    return matchesFolded(fold(name));
}

bool Wildcard::matchesFolded(const QString &name) const
{
    switch (m_kind) {
    case Kind::EmptyOnly:
        return name.isEmpty();
    case Kind::Any:
        return true;
    case Kind::Pieces:
        break;
    }
    // p is 1-based; a piece with no star before it must start exactly at p, which anchors the
    // pattern's first run to the name's start.
    qsizetype p = 1;
    bool starPending = false;
    for (const QString &piece : m_pieces) {
        if (piece.isEmpty()) {
            starPending = true;
            continue;
        }
        const qsizetype found = findPattern(name, p, piece);
        if (found == 0 || (!starPending && found != p))
            return false;
        p = found + piece.size();
        starPending = false;
    }
    // Example: "*.txt" against "a.txt.txt" finds ".txt" at 2, leaving p at 6, not past 9, with no
    // star pending, so it fails.
    return p > name.size() || starPending;
}

QString Wildcard::fold(const QString &text)
{
    QString out = text;
    QChar *c = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c[i], c[i + 1]));
            // Results are written back only when they keep the UTF-16 length, so the folded text
            // lines up with the original character by character.
            if (QChar::requiresSurrogates(folded)) {
                c[i] = QChar(QChar::highSurrogate(folded));
                c[i + 1] = QChar(QChar::lowSurrogate(folded));
            }
            ++i;
        } else {
            const char32_t folded = QChar::toCaseFolded(char32_t(c[i].unicode()));
            if (!QChar::requiresSurrogates(folded))
                c[i] = QChar(char16_t(folded));
        }
    }
    return out;
}

bool Wildcard::match(const QString &name, const QString &pattern, bool ignoreCase)
{
    return Wildcard(pattern, ignoreCase).matches(name);
}

qsizetype Wildcard::findPattern(QStringView name, qsizetype start, QStringView piece)
{
    // 0-based last start: the piece must fit, and a start past the name finds nothing.
    const qsizetype last = qMin(name.size() - 1, name.size() - piece.size());
    // Example: "abc", piece "c", start 1 gives last 2 and returns 3; start 4 runs past last and
    // returns 0.
    for (qsizetype i = qMax<qsizetype>(start, 1) - 1; i <= last; ++i) {
        qsizetype k = 0;
        while (k < piece.size() && (piece[k] == u'?' || piece[k] == name[i + k]))
            ++k;
        if (k == piece.size())
            return i + 1;
    }
    return 0;
}
