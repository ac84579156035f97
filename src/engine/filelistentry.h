#pragma once

#include <QByteArray>

// An entry of a side's file list, as the pass reads it: the content of the side's
// selected folder with the user's selection.
struct FileListEntry
{
    QByteArray path;         // full path; empty for entries without one
    QByteArray name;         // displayed name (the last path component)
    bool isFolder = false;
    bool isFileSystem = true; // false for virtual entries that have no file-system path
    bool selected = false;
};
