#pragma once

#include "wildcard.h"

#include <QList>
#include <QString>
#include <QStringList>

// The patterns of one name filter text: lower-cased, split at ";" with empty pieces
// dropped. Pieces are not trimmed, so a blank belongs to its pattern. Matching always
// ignores case.
class PatternList
{
public:
    PatternList() = default;
    explicit PatternList(const QString &filterText);

    bool isEmpty() const { return m_patterns.isEmpty(); }
    qsizetype size() const { return m_patterns.size(); }
    QStringList patterns() const;

    // Whether the name matches every pattern (true for an empty list).
    bool allMatch(const QString &name) const;
    // Whether the name matches at least one pattern (false for an empty list).
    bool anyMatches(const QString &name) const;

private:
    QList<Wildcard> m_patterns;
};
