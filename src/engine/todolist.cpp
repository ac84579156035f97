/*
 * Stores each row as two PathTable references plus small codes, and the signals are how a view
 * learns of appends, tick changes, selection and resets.
 */
#include "todolist.h"

#include <algorithm>

ToDoRow ToDoList::row(int index) const
{
    const Entry &e = entry(index);
    ToDoRow r;
    r.kind = RowKind(e.kind);
    r.sourcePath = m_paths.path(e.source);
    r.targetFolder = m_paths.path(e.target);
    r.actionCode = e.actionCode;
    r.image = e.image;
    r.checked = e.checked;
    return r;
}

void ToDoList::append(const ToDoRow &row)
{
    Entry e;
    e.source = m_paths.add(row.sourcePath);
    e.target = m_paths.add(row.targetFolder);
    e.actionCode = row.actionCode;
    e.kind = quint8(row.kind);
    e.image = quint8(row.image);
    e.checked = row.checked;
    m_rows.push_back(e);
    Q_EMIT rowAppended(rowCount() - 1);
}

void ToDoList::clear()
{
    const bool hadRows = !m_rows.empty();
    // The memory of a large list goes back now, not at the next run's end.
    std::vector<Entry>().swap(m_rows);
    m_paths.clear();
    // An already empty list sends no reset and keeps its selected row.
    if (!hadRows)
        return;
    m_selected = -1;
    Q_EMIT reset();
}

void ToDoList::setChecked(int index, bool checked)
{
    // index must be a valid row, since it is not checked; no signal is sent when the tick stays
    // the same.
    Entry &e = m_rows[size_t(index)];
    if (e.checked == checked)
        return;
    e.checked = checked;
    Q_EMIT rowChanged(index);
}

void ToDoList::setAllChecked(bool checked)
{
    for (Entry &e : m_rows)
        e.checked = checked;
    // Sent even when no tick changed, and once for the whole list rather than once per row.
    Q_EMIT allChecksChanged();
}

bool ToDoList::anyRowChecked() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Entry &e) { return e.checked; });
}

void ToDoList::setSelectedRow(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    Q_EMIT selectionChanged(index);
}
