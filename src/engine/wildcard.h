#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The program's own pattern matcher: "*" stands for any run of characters, "?" for
// any one character. Each literal run between stars is taken at its first occurrence
// after the text matched so far; a later occurrence is never tried, so "*.txt" does not
// match "a.txt.txt". This is not shell globbing and must not be replaced by it.
//
// A Wildcard object holds a pattern prepared once, for matching many names.
class Wildcard
{
public:
    Wildcard() = default; // the empty pattern: matches only the empty name
    explicit Wildcard(const QString &pattern, bool ignoreCase = true);

    const QString &pattern() const { return m_pattern; }
    bool ignoresCase() const { return m_ignoreCase; }

    bool matches(const QString &name) const;
    // Like matches(), for a name already passed through fold() (saves folding it once
    // per pattern when one name is matched against several).
    bool matchesFolded(const QString &foldedName) const;

    // The case folding used with ignoreCase: Unicode simple case folding, one
    // character to one character (full upper-casing would make "ß" "SS" and move
    // where "?" and the literal runs fall).
    static QString fold(const QString &text);

    // Whether `name` matches `pattern`.
    static bool match(const QString &name, const QString &pattern, bool ignoreCase);

    // The first 1-based position at or after `start` where `piece` occurs in `name`,
    // a "?" in piece matching any character; 0 if there is none.
    static qsizetype findPattern(QStringView name, qsizetype start, QStringView piece);

private:
    enum class Kind { EmptyOnly, Any, Pieces };

    QString m_pattern;
    bool m_ignoreCase = true;
    Kind m_kind = Kind::EmptyOnly;
    // Folded pattern split at the doubled stars: an empty piece stands for a star.
    QStringList m_pieces;
};
