/*
 * Turns the build's dotted version into exactly four numbers and formats them for display.
 */
#include "programversion.h"

#include <QStringList>

QList<int> ProgramVersion::parts()
{
    QList<int> result;
    const QStringList texts = QStringLiteral(ORDOVIX_VERSION_PARTS).split(u'.');
    for (const QString &text : texts)
        result.append(text.toInt()); // an empty part (not given) is 0
    while (result.size() < 4)
        result.append(0);
    return result.mid(0, 4);
}

QString ProgramVersion::fourPart()
{
    const QList<int> p = parts();
    return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

QString ProgramVersion::majorMinor()
{
    const QList<int> p = parts();
    return QStringLiteral("%1.%2").arg(p[0]).arg(p[1]);
}
