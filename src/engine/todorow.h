#pragma once

#include <QByteArray>
#include <QString>

// The action a row of the manual-selection list records.
enum class RowKind {
    CreateFolder, CreateFile, UpdateFile, DeleteFolder, DeleteFile,
    // Runs in both directions with memory: a deletion on one side carried over to the
    // other, and a file changed on both sides.
    CarryDeleteFolder, CarryDeleteFile, Conflict,
    // Deleted on one side, changed on the other: the change is copied back.
    CopyBack,
};

// One row of the manual-selection list: what a test run would have done.
// Folder paths end with "/", file paths do not.
struct ToDoRow
{
    RowKind kind = RowKind::CreateFile;
    QByteArray sourcePath;   // column "Quellpfad": source, or the item to delete
    QByteArray targetFolder; // column "Zielordner": empty for deletions
    int actionCode = -1;     // 1024, 1025, 1059, 1192, or -1 for folders
    int image = 0;           // the phase that produced the row (0..3), or a TwoWayImage
    bool checked = false;

    // Pictures of the rows made by the memory of runs in both directions.
    enum TwoWayImage : int { CarryDeleteLeft = 4, CarryDeleteRight = 5, ConflictImage = 6, CopyBackImage = 7 };

    // Rows of the deletion passes have the images 2 and 3.
    bool isDeletionRow() const { return image == 2 || image == 3; }
    bool isTwoWayRow() const { return image >= CarryDeleteLeft; }
    bool isSyncRow() const { return image == 0 || image == 1; }

    // Column "Nötige Aktion", from the kind and the action.
    QString actionText() const { return actionText(kind, actionCode); }
    static QString actionText(RowKind kind, int actionCode);
};
