/*
 * Builds a list of case-folded wildcard patterns from one filter text and tests names against it.
 * The constructor folds the whole text once before splitting it, and each match method folds the
 * tested name once before handing it to every pattern's matchesFolded.
 */
#include "patternlist.h"

#include "textsplitter.h"

using namespace Qt::StringLiterals;

PatternList::PatternList(const QString &filterText)
{
    QStringList pieces;
    // Lower case one character for one, as the matcher folds.
    TextSplitter::split(Wildcard::fold(filterText), u";"_s, pieces, true);
    // Sized to the piece count, so the appends below never reallocate.
    m_patterns.reserve(pieces.size());
    for (const QString &piece : std::as_const(pieces))
        m_patterns.append(Wildcard(piece, true));
}

QStringList PatternList::patterns() const
{
    QStringList result;
    result.reserve(m_patterns.size());
    for (const Wildcard &w : m_patterns)
        result.append(w.pattern());
    return result;
}

bool PatternList::allMatch(const QString &name) const
{
    // With no patterns, every name passes here, while anyMatches returns false for the same empty
    // list.
    if (m_patterns.isEmpty())
        return true;
    const QString folded = Wildcard::fold(name);
    for (const Wildcard &w : m_patterns) {
        if (!w.matchesFolded(folded))
            return false;
    }
    return true;
}

bool PatternList::anyMatches(const QString &name) const
{
    if (m_patterns.isEmpty())
        return false;
    const QString folded = Wildcard::fold(name);
    for (const Wildcard &w : m_patterns) {
        if (w.matchesFolded(folded))
            return true;
    }
    return false;
}
