#pragma once

#include "fileoperationfailure.h"

#include <QByteArray>
#include <QList>
#include <QString>

class FileSystem;

// Deletes the panes' selected items, into the trash or for good. Before anything is
// deleted, every folder among them is checked for mount points: one that is a mount
// point or holds one refuses the whole deletion, naming the mount, so no volume
// mounted inside is ever emptied and nothing around it is half deleted.
class FileDeletion
{
public:
    explicit FileDeletion(FileSystem &fs);

    // True when every item went.
    bool run(const QList<QByteArray> &paths, bool permanently);
    const FileOperationFailures &failures() const { return m_failures; }

    // Why the folder must not be taken apart: it is a mount point (1115) or holds
    // one (1116, naming them); empty when neither.
    static QString mountReason(FileSystem &fs, const QByteArray &folder);

private:
    FileSystem &m_fs;
    FileOperationFailures m_failures;
};
