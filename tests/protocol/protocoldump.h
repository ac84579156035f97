#pragma once
// Protocol lines as compact text, so a test can compare whole protocols with their
// colours and styles: "<colour><style>|<text>", colour K(black) G(reen) R(ed)
// F(uchsia) B(lue), style '.' plain, 'b' bold, 'u' bold underlined; a bold stretch is
// wrapped in "**".

#include "protocol.h"

#include <QStringList>

inline QString dumpLine(const ProtocolLine &line)
{
    static const char colours[] = {'K', 'G', 'R', 'F', 'B'};
    static const char styles[] = {'.', 'b', 'u'};
    QString text = line.text;
    if (line.hasBoldPart()) {
        text.insert(line.boldStart + line.boldLength, QLatin1String("**"));
        text.insert(line.boldStart, QLatin1String("**"));
    }
    QString result;
    result += QLatin1Char(colours[int(line.colour)]);
    result += QLatin1Char(styles[int(line.style)]);
    result += QLatin1Char('|');
    return result + text;
}

inline QStringList dump(const Protocol &protocol, qsizetype from = 0)
{
    QStringList result;
    for (qsizetype i = from; i < protocol.lineCount(); ++i)
        result << dumpLine(protocol.lines().at(i));
    return result;
}

// On failure QCOMPARE of two QStringLists shows little; this shows both in full.
#define COMPARE_LINES(actual, expected)                                                     \
    do {                                                                                    \
        const QStringList a_ = (actual);                                                    \
        const QStringList e_ = (expected);                                                  \
        if (a_ != e_) {                                                                     \
            qWarning().noquote() << "actual:\n " << a_.join(QLatin1String("\n  "));          \
            qWarning().noquote() << "expected:\n " << e_.join(QLatin1String("\n  "));        \
        }                                                                                   \
        QCOMPARE(a_, e_);                                                                   \
    } while (false)
