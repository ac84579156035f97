#pragma once

#include <QString>
#include <QStringList>

// The program's numbered German texts. Line breaks are part of the texts.
class MessageTable
{
public:
    // The text of message `id`; an empty string for a number that has no text.
    static QString text(int id);
    // The text with each "%s" replaced in turn by the given arguments.
    static QString format(int id, const QStringList &args);
};
