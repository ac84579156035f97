#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

// The user's preferences between two interactive starts: every stored value of the
// window (each one absent until read or gathered), the window's placement, the
// toolbar's docking and the recent settings files. Kept in the per-user QSettings
// file under the value names below; top-level values, then groups "Window",
// "Toolbars/Toolbar1" and "MRUList".
struct Preferences
{
    // Values of the top level, in the order they are written.
    std::optional<QString> Path1, Path2;
    std::optional<QString> FilterFile, FilterFolder, NonfilterFile, NonfilterFolder;
    std::optional<bool> FilterFileOn, FilterFolderOn, NonfilterFileOn, NonfilterFolderOn;
    std::optional<bool> FilterFileAll, FilterFolderAll, NonfilterFileAll, NonfilterFolderAll;
    std::optional<int> Position1, Position2, Position3;
    std::optional<bool> Files, Overwrite, Folders, Selected, CopyAttributes, ResetArchive;
    std::optional<bool> Expertmode, Test, AutoProtokoll, Options;
    std::optional<int> AttrFiA, AttrFiR, AttrFiH, AttrFiS, AttrFiC;
    std::optional<int> AttrFoA, AttrFoR, AttrFoH, AttrFoS, AttrFoC;
    std::optional<bool> AllAttrFi, AllAttrFo, NoProtokoll, CreateFolders;
    std::optional<bool> InitialSYNOn;
    std::optional<QString> InitialSYN;
    std::optional<bool> AutoUpdate;
    std::optional<bool> StopAfterDel, StopAfterDelEver, AskLast, AskFull, OneHour;
    std::optional<QString> SndDel, SndEnd;
    std::optional<int> SndDelX, SndEndX, SndDelI, SndEndI;
    std::optional<int> LogProtokoll;
    std::optional<bool> MediaCheck;
    // Newer job options, kept like the others between starts.
    std::optional<bool> KeepVersions;
    std::optional<QString> VersionsFolder;
    std::optional<int> VersionsDays, VersionsRuns;
    std::optional<bool> VerifyCopies, TwoWayMemory;

    // Group "Window": the normal (not maximised, not minimised) rectangle in logical
    // pixels and the state 0 normal, 1 minimised, 2 maximised.
    std::optional<int> Width, Height, Left, Top, State;

    // Group "Toolbars/Toolbar1". The other values are read only when Rev is 2000.
    static constexpr int ToolbarRev = 2000;
    struct Toolbar
    {
        std::optional<bool> Visible;
        std::optional<QString> DockedTo, LastDock; // "Dock1" top, "Dock2" right, "Dock3" left, "Dock4" bottom, "+"
        std::optional<int> DockRow, DockPos, FloatLeft, FloatTop;
        std::optional<QByteArray> QtState; // QMainWindow::saveState()
        bool operator==(const Toolbar &) const = default;
    } toolbar;

    // Group "MRUList": MRU1 ... MRU25, most recent first; reading keeps texts that are
    // not empty (duplicates are the list's business).
    static constexpr int MaxRecentFiles = 25;
    QStringList recentFiles;

    // The names of the top-level values in writing order, and in reading order (which
    // reads Selected after ResetArchive and InitialSYN before InitialSYNOn).
    static QStringList valueNames();
    static QStringList readingOrder();

    // Reads what exists. A value of the wrong type stops reading the top level and the
    // window group: the values read before it stay, and its name is returned (empty
    // when all was well). A number out of its range leaves that value absent. Toolbar
    // and recent-file values of a wrong type are passed over silently.
    QString read(QSettings &settings);
    // Writes every value (absent ones as their defaults), the window group, the
    // toolbar and the recent files, deleting MRU values past the last entry.
    void write(QSettings &settings) const;

    bool operator==(const Preferences &) const = default;
};
