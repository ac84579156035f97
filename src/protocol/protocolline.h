#pragma once

#include <QString>
#include <QtGlobal>

// Orange marks the conflicts of runs in both directions.
enum class ProtocolColour : int { Black, Green, Red, Fuchsia, Blue, Orange };
enum class ProtocolStyle : int { Plain, Bold, BoldUnderlined };

// One line of the protocol: its text, colour and style, and optionally a stretch
// shown bold while the rest keeps the line's style.
struct ProtocolLine
{
    QString text;
    ProtocolColour colour = ProtocolColour::Black;
    ProtocolStyle style = ProtocolStyle::Plain;
    qsizetype boldStart = 0;
    qsizetype boldLength = 0; // 0: no bold stretch

    bool hasBoldPart() const { return boldLength > 0; }

    // 0xRRGGBB of a protocol colour (green is the dark one, 0x008000).
    static quint32 rgb(ProtocolColour colour)
    {
        switch (colour) {
        case ProtocolColour::Black: return 0x000000;
        case ProtocolColour::Green: return 0x008000;
        case ProtocolColour::Red: return 0xFF0000;
        case ProtocolColour::Fuchsia: return 0xFF00FF;
        case ProtocolColour::Blue: return 0x0000FF;
        case ProtocolColour::Orange: return 0xE07000;
        }
        return 0;
    }

    bool operator==(const ProtocolLine &) const = default;
};
