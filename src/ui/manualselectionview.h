#pragma once

#include <QTreeView>

class ToDoList;
class ToDoListModel;

// The list "vlToDo": the manual-selection rows with check boxes, several rows
// selectable. Ctrl+A ticks every row and Ctrl+N unticks every row (on key press);
// Enter ticks and Delete unticks the selected rows (on key release). Every change of
// ticks raises checksChanged so that the window can enable its run button.
class ManualSelectionView : public QTreeView
{
    Q_OBJECT

public:
    static constexpr int ActionColumnWidth = 100;

    explicit ManualSelectionView(ToDoList &list, QWidget *parent = nullptr);

    ToDoListModel *toDoModel() const;
    // Columns 0 and 2 fitted to their content once (after a run), never continuously.
    void fitColumns();
    void setChecksLocked(bool locked);
    bool checksLocked() const;

    void doItemsLayout() override;

Q_SIGNALS:
    void checksChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void showRow(int row);
    int fittedWidth(int column) const;
    QList<int> selectedRows() const;

    ToDoListModel *m_model = nullptr;
    int m_pressedKey = 0; // Enter or Delete whose press this view saw
};
