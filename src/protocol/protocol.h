#pragma once

#include "protocolline.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class ProtocolPack;
class ProtocolSpool;

// The protocol of the last run: a list of coloured lines and the current attributes,
// which every added line takes until they are changed. The window owns one and shows
// it (through the signals); batch mode and tests own one without a window.
//
// A batch run need not keep every line in memory: with setSettledLines() all but the
// most recent lines are spooled to a temporary file, or dropped when nothing reads
// them afterwards. Line indexes count every line since the last clear().
class Protocol : public QObject
{
    Q_OBJECT

public:
    // What becomes of a line once RecentLines newer ones follow it. Packed keeps it
    // in memory in a few bytes (see ProtocolPack), for a window showing every line.
    enum class Settled { InMemory, Spooled, Dropped, Packed };
    // Lines that stay in memory in any case: more than a run changes afterwards
    // (it sets a bold stretch only on the line it just added), and enough for the
    // summary at the end of a run.
    static constexpr qsizetype RecentLines = 256;

    explicit Protocol(QObject *parent = nullptr);
    ~Protocol() override;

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
    // A line that has left memory stays as it is.
    void setBoldPart(qsizetype lineIndex, qsizetype start, qsizetype length);

    // Removes every line; the current attributes stay.
    void clear();

    // InMemory (the default) keeps every line. Only while the protocol is empty (before
    // a run); false changes nothing: there are lines, or the temporary file for
    // Spooled cannot be made.
    bool setSettledLines(Settled settled);
    Settled settledLines() const { return m_settled; }

    // Line `index` wherever it is kept (an empty line when spooled, dropped or unknown).
    ProtocolLine line(qsizetype index) const;

    // The lines in memory: all of them, unless lines are spooled, dropped or packed;
    // then the first of them has the index firstLineInMemory().
    const QList<ProtocolLine> &lines() const { return m_lines; }
    qsizetype firstLineInMemory() const { return m_firstInMemory; }
    qsizetype lineCount() const { return m_firstInMemory + m_lines.size(); }
    bool isEmpty() const { return lineCount() == 0; }
    // A line of this colour was added since the last clear().
    bool usesColour(ProtocolColour colour) const { return m_coloursUsed & (1u << int(colour)); }

    // Calls `visit` with every line in order, the spooled ones read back, until it
    // returns false. Returns false when a line is lost: dropped, or the spool failed.
    bool forEachLine(const std::function<bool(const ProtocolLine &)> &visit) const;

    // The lines without colours and styles, each ended by lineEnd.
    QString plainText(const QString &lineEnd = QStringLiteral("\n")) const;

Q_SIGNALS:
    void lineAdded(qsizetype index);
    void lineChanged(qsizetype index);
    void cleared();

private:
    void append(ProtocolLine line);
    static void setBold(ProtocolLine &line, qsizetype start, qsizetype length);

    QList<ProtocolLine> m_lines;
    qsizetype m_firstInMemory = 0;
    Settled m_settled = Settled::InMemory;
    std::unique_ptr<ProtocolSpool> m_spool;
    std::unique_ptr<ProtocolPack> m_pack;
    ProtocolColour m_colour = ProtocolColour::Black;
    ProtocolStyle m_style = ProtocolStyle::Plain;
    quint32 m_coloursUsed = 0;
};
