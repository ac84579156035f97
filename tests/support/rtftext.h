#pragma once
// A protocol file (RTF) as text lines, read back through unrtf, blanks folded as
// the reader prints them. tools/deps.sh installs unrtf.

#include <QProcess>
#include <QStringList>

inline QStringList rtfTextLines(const QString &fileName)
{
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), fileName});
    if (!unrtf.waitForFinished(30000) || unrtf.exitCode() != 0)
        return {QStringLiteral("<unrtf failed: ") + unrtf.errorString() + QLatin1Char('>')};
    QStringList lines;
    const QString out = QString::fromLatin1(unrtf.readAllStandardOutput());
    // The reader's own header ends with a row of dashes.
    const QString headerEnd = QStringLiteral("\n-----------------\n");
    const qsizetype textStart = out.indexOf(headerEnd);
    if (textStart < 0)
        return {QStringLiteral("<no text in ") + fileName + QLatin1Char('>')};
    for (const QString &line : out.mid(textStart + headerEnd.size()).split(QLatin1Char('\n')))
        lines << line.simplified();
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}
