#pragma once

#include <QString>
#include <QStringList>

// Splits a text into the pieces between delimiter characters.
class TextSplitter
{
public:
    // One-character delimiter strings that split at a class of characters instead.
    static constexpr char16_t AtNonAlphanumeric = 1;
    static constexpr char16_t AtNonLetter = 2;
    static constexpr char16_t AtAlphanumeric = 3;
    static constexpr char16_t AtLetter = 4;

    // Puts the pieces of `text` between any of the `delimiters` into `list` and returns
    // their number. An empty text gives 0 and leaves `list` as it is; otherwise `list`
    // is cleared first. Empty delimiters give the whole text as one piece. Without
    // `skipEmpty`, each empty piece is kept, a trailing delimiter included.
    static qsizetype split(const QString &text, const QString &delimiters, QStringList &list,
                           bool skipEmpty);
};
