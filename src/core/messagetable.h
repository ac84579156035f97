#pragma once

#include <QString>
#include <QStringList>

// The program's numbered German texts (1000 to 1107; texts this port adds take
// numbers from 1108 up). Line breaks and blanks are part of the texts.
class MessageTable
{
public:
    // The text of message `id`; an empty string for a number that has no text.
    static QString text(int id);
    // The text with each "%s" replaced in turn by the given arguments. No message
    // has another placeholder; numbers are passed as strings.
    static QString format(int id, const QStringList &args);
};
