#include "todolist.h"

#include <algorithm>

void ToDoList::append(ToDoRow row)
{
    m_rows.push_back(std::move(row));
    Q_EMIT rowAppended(rowCount() - 1);
}

void ToDoList::clear()
{
    if (m_rows.empty())
        return;
    m_rows.clear();
    m_selected = -1;
    Q_EMIT reset();
}

void ToDoList::setChecked(int index, bool checked)
{
    ToDoRow &r = m_rows[size_t(index)];
    if (r.checked == checked)
        return;
    r.checked = checked;
    Q_EMIT rowChanged(index);
}

void ToDoList::setAllChecked(bool checked)
{
    for (ToDoRow &r : m_rows)
        r.checked = checked;
    Q_EMIT allChecksChanged();
}

bool ToDoList::anyRowChecked() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const ToDoRow &r) { return r.checked; });
}

void ToDoList::setSelectedRow(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    Q_EMIT selectionChanged(index);
}
