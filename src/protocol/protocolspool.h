#pragma once

#include "protocolline.h"

#include <QDataStream>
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
    QTemporaryFile m_file;
    QDataStream m_stream;
    qsizetype m_count = 0;
    bool m_failed = false;
};
