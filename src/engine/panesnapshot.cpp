/*
 * Stores each side's selected folder and file list entries from the window, indexed by the side's
 * value.
 */
#include "panesnapshot.h"

PaneSnapshot PaneSnapshot::take(const SyncWindow &window)
{
    PaneSnapshot s;
    for (const SyncWindow::Side side : {SyncWindow::Side::Left, SyncWindow::Side::Right}) {
        s.folders[size_t(side)] = window.selectedFolder(side);
        s.entries[size_t(side)] = window.fileListEntries(side);
    }
    return s;
}
