#pragma once

#include "pathtable.h"
#include "todorow.h"

#include <QObject>
#include <vector>

// The manual-selection list: rows a test run adds, the user ticks, a manual run
// carries out and removes. A view observes it through the signals.
//
// A test run may add a row per file of a large tree, so a row is kept as a few words:
// its two paths in a PathTable, its action text made when asked for. row() builds
// the full ToDoRow.
class ToDoList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int rowCount() const { return int(m_rows.size()); }
    ToDoRow row(int index) const;
    QByteArray sourcePath(int index) const { return m_paths.path(entry(index).source); }
    QByteArray targetFolder(int index) const { return m_paths.path(entry(index).target); }
    QString actionText(int index) const { return ToDoRow::actionText(kind(index), entry(index).actionCode); }
    RowKind kind(int index) const { return RowKind(entry(index).kind); }
    int image(int index) const { return entry(index).image; }
    int actionCode(int index) const { return entry(index).actionCode; }
    bool isChecked(int index) const { return entry(index).checked; }
    // The paths split as stored: for measuring many rows without building each path.
    PathTable::Ref sourceRef(int index) const { return entry(index).source; }
    PathTable::Ref targetRef(int index) const { return entry(index).target; }
    const PathTable &paths() const { return m_paths; }

    void append(const ToDoRow &row);
    void clear();
    void setChecked(int index, bool checked);
    void setAllChecked(bool checked);
    bool anyRowChecked() const;

    // The row being carried out (-1: none).
    int selectedRow() const { return m_selected; }
    void setSelectedRow(int index);

    // Removes every checked row that `belongsToPass` accepts; the others keep their order.
    template <typename Pred>
    void removeCheckedRows(Pred belongsToPass)
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (!(m_rows[i].checked && belongsToPass(row(int(i)))))
                m_rows[kept++] = m_rows[i];
        }
        if (kept == m_rows.size())
            return;
        m_rows.resize(kept);
        m_selected = -1;
        Q_EMIT reset();
    }

Q_SIGNALS:
    void rowAppended(int index);
    void rowChanged(int index);
    // setAllChecked: every row's tick may have changed; the rows stay as they are.
    void allChecksChanged();
    void selectionChanged(int index);
    void reset();

private:
    struct Entry
    {
        PathTable::Ref source;
        PathTable::Ref target;
        qint32 actionCode = -1;
        quint8 kind = 0;
        quint8 image = 0;
        bool checked = false;
    };
    const Entry &entry(int index) const { return m_rows[size_t(index)]; }

    std::vector<Entry> m_rows;
    PathTable m_paths;
    int m_selected = -1;
};
