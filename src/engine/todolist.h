#pragma once

#include "todorow.h"

#include <QObject>
#include <vector>

// The manual-selection list: rows a test run adds, the user ticks, a manual run
// carries out and removes. A view observes it through the signals.
class ToDoList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int rowCount() const { return int(m_rows.size()); }
    const ToDoRow &row(int index) const { return m_rows[size_t(index)]; }
    const std::vector<ToDoRow> &rows() const { return m_rows; }

    void append(ToDoRow row);
    void clear();
    void setChecked(int index, bool checked);
    void setAllChecked(bool checked);
    bool anyRowChecked() const;

    // The row being carried out (-1: none).
    int selectedRow() const { return m_selected; }
    void setSelectedRow(int index);

    // Removes every checked row that `belongsToPass` accepts, last to first.
    template <typename Pred>
    void removeCheckedRows(Pred belongsToPass)
    {
        bool changed = false;
        for (size_t i = m_rows.size(); i-- > 0;) {
            if (m_rows[i].checked && belongsToPass(m_rows[i])) {
                m_rows.erase(m_rows.begin() + qsizetype(i));
                changed = true;
            }
        }
        if (changed) {
            m_selected = -1;
            Q_EMIT reset();
        }
    }

Q_SIGNALS:
    void rowAppended(int index);
    void rowChanged(int index);
    // setAllChecked: every row's tick may have changed; the rows stay as they are.
    void allChecksChanged();
    void selectionChanged(int index);
    void reset();

private:
    std::vector<ToDoRow> m_rows;
    int m_selected = -1;
};
