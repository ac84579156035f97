#pragma once

#include <QByteArray>
#include <QString>

// The action a row of the manual-selection list records.
enum class RowKind { CreateFolder, CreateFile, UpdateFile, DeleteFolder, DeleteFile };

// One row of the manual-selection list: what a test run would have done.
// Folder paths end with "/", file paths do not.
struct ToDoRow
{
    RowKind kind = RowKind::CreateFile;
    QByteArray sourcePath;   // column "Quellpfad": source, or the item to delete
    QString actionText;      // column "Nötige Aktion"
    QByteArray targetFolder; // column "Zielordner": empty for deletions
    int actionCode = -1;     // 1024, 1025, 1059, or -1 for folders
    int image = 0;           // the phase that produced the row (0..3)
    bool checked = false;

    // Rows of the deletion passes have the images 2 and 3.
    bool isDeletionRow() const { return image >= 2; }
};
