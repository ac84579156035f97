#pragma once

#include <QtGlobal>

// What a run counted. Counters are signed 32-bit, byte totals floating point so that
// sums beyond 4 GiB never overflow.
struct RunStatistics
{
    qint32 FilesSynced = 0;
    qint32 FilesCreated = 0;
    qint32 FilesFailed = 0;
    qint32 FilesExamined = 0;
    qint32 FoldersExamined = 0;
    qint32 FoldersCreated = 0;
    qint32 FoldersNotCreated = 0;
    qint32 FilesDeleted = 0;
    qint32 FoldersDeleted = 0;
    qint32 FilesNotDeleted = 0;
    qint32 FoldersNotDeleted = 0;
    qint32 Conflicts = 0; // changed on both sides (runs in both directions with memory)
    qint32 VersionsKept = 0; // old target items moved into the versions folder
    double BytesCopied = 0;
    double BytesDeleted = 0;

    qint32 deletionTotal() const
    {
        return FilesDeleted + FoldersDeleted + FilesNotDeleted + FoldersNotDeleted;
    }
    qint32 actionTotal() const
    {
        return deletionTotal() + FilesSynced + FilesFailed + FoldersCreated + FoldersNotCreated;
    }

    bool operator==(const RunStatistics &) const = default;
};
