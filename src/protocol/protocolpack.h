#pragma once

#include "protocolline.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <vector>

// Settled protocol lines packed in memory, for the window: a test run of a large tree
// writes a line per file, and the lines differ from their neighbours in a few
// characters (the file's name). Each line is kept as what it shares with the line
// before it (a beginning and an end) plus what differs, in blocks that are unpacked
// again when a line of them is read. Lines come back exactly as they went in.
class ProtocolPack
{
public:
    // Appends `lines` as one block.
    void append(const QList<ProtocolLine> &lines);
    qsizetype lineCount() const { return m_count; }
    ProtocolLine line(qsizetype index) const;
    // Calls `visit` with each line in order until it returns false; false then.
    bool forEachLine(const std::function<bool(const ProtocolLine &)> &visit) const;
    void clear();
    // Bytes the packed lines take.
    qsizetype packedBytes() const;

private:
    struct Block
    {
        qsizetype first = 0;
        QByteArray data;
    };
    QList<ProtocolLine> unpack(const Block &block) const;
    const QList<ProtocolLine> &unpacked(size_t block) const;

    std::vector<Block> m_blocks;
    qsizetype m_count = 0;
    // The blocks read last: a view asks for lines next to each other.
    mutable size_t m_cachedBlock[2] = {size_t(-1), size_t(-1)};
    mutable QList<ProtocolLine> m_cached[2];
};
