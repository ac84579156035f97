#pragma once

#include "protocolline.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <functional>

// Protocol lines kept on disk instead of in memory, for batch runs: a run of many
// files would otherwise hold every line until the protocol file is written at the
// end. The lines go to a private temporary file whose name is removed at once, so
// nothing is left behind however the program ends.
class ProtocolSpool
{
public:
    ProtocolSpool();
    ~ProtocolSpool();
    ProtocolSpool(const ProtocolSpool &) = delete;
    ProtocolSpool &operator=(const ProtocolSpool &) = delete;

    // Makes the temporary file; false when it cannot be made.
    bool open();

    void append(const ProtocolLine &line);
    qsizetype lineCount() const { return m_count; }
    void clear();

    // Calls `visit` with each line in order until it returns false. Returns false
    // when a line was lost: the temporary file could not be written (then `visit` is
    // called for none) or, hardly ever, not read back.
    bool forEachLine(const std::function<bool(const ProtocolLine &)> &visit);

private:
    // Lines go to the file in blocks of about this many bytes.
    static constexpr qsizetype BlockSize = 64 * 1024;
    // Writes the lines gathered in m_block; false when the file takes them not all.
    bool writeBlock();

    QTemporaryFile m_file;
    QByteArray m_block;
    qsizetype m_count = 0;
    bool m_failed = false;
};
