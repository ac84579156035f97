#pragma once

#include "filelistentry.h"
#include "syncwindow.h"

#include <QByteArray>
#include <array>
#include <vector>

// Both panes as a run found them when it started: each side's folder and the entries
// of its file list with the user's selection. Every pass of the run works on this,
// so browsing a pane during the run (the panes stay usable) changes nothing of it.
struct PaneSnapshot
{
    std::array<QByteArray, 2> folders;
    std::array<std::vector<FileListEntry>, 2> entries;

    static PaneSnapshot take(const SyncWindow &window);

    const QByteArray &folder(SyncWindow::Side side) const { return folders[size_t(side)]; }
    const std::vector<FileListEntry> &list(SyncWindow::Side side) const { return entries[size_t(side)]; }
};
