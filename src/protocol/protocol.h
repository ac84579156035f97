#pragma once

#include "protocolline.h"

#include <QList>
#include <QObject>
#include <QString>

// The protocol of the last run: a list of coloured lines and the current attributes,
// which every added line takes until they are changed. The window owns one and shows
// it (through the signals); batch mode and tests own one without a window.
class Protocol : public QObject
{
    Q_OBJECT

public:
    explicit Protocol(QObject *parent = nullptr);

    ProtocolColour colour() const { return m_colour; }
    ProtocolStyle style() const { return m_style; }
    void setColour(ProtocolColour colour) { m_colour = colour; }
    void setStyle(ProtocolStyle style) { m_style = style; }
    void setAttributes(ProtocolColour colour, ProtocolStyle style);

    // Adds text with the current attributes; each line break starts a new line, so a
    // message text with line breaks makes several lines ("" adds one empty line).
    void add(const QString &text);
    // Adds one line and marks [boldStart, boldStart + boldLength) of it bold.
    void add(const QString &text, qsizetype boldStart, qsizetype boldLength);
    // Marks a stretch of an existing line bold; the current attributes stay as they are.
    void setBoldPart(qsizetype lineIndex, qsizetype start, qsizetype length);

    // Removes every line; the current attributes stay.
    void clear();

    const QList<ProtocolLine> &lines() const { return m_lines; }
    qsizetype lineCount() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // The lines without colours and styles, each ended by lineEnd.
    QString plainText(const QString &lineEnd = QStringLiteral("\n")) const;

Q_SIGNALS:
    void lineAdded(qsizetype index);
    void lineChanged(qsizetype index);
    void cleared();

private:
    QList<ProtocolLine> m_lines;
    ProtocolColour m_colour = ProtocolColour::Black;
    ProtocolStyle m_style = ProtocolStyle::Plain;
};
