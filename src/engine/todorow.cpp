/*
 * Gives the action column's text from a row's kind: one fixed text for folder creation, deletions
 * and conflicts, and for file copies the action code's own text followed by message 1015.
 */
#include "todorow.h"

#include "entrylines.h"
#include "messagetable.h"

QString ToDoRow::actionText(RowKind kind, int actionCode)
{
    switch (kind) {
    case RowKind::CreateFolder:
        return MessageTable::text(EntryLines::CreateAction);
    case RowKind::CreateFile:
    case RowKind::UpdateFile:
    case RowKind::CopyBack:
        return MessageTable::text(actionCode) + QLatin1Char(' ') + MessageTable::text(1015);
    case RowKind::DeleteFolder:
    case RowKind::DeleteFile:
    case RowKind::CarryDeleteFolder:
    case RowKind::CarryDeleteFile:
        return MessageTable::text(EntryLines::DeleteAction);
    case RowKind::Conflict:
        return MessageTable::text(EntryLines::ConflictAction);
    }
    // Reached only by a value outside the enumerators, which gives an empty text.
    return {};
}
