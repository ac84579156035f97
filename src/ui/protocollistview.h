#pragma once

#include <QListView>

// The list inside ProtocolView, tuned for very many uniform rows: scrolling by
// pixel (per-item scrolling walks every row on each change), no relayout when a
// row's data changes (rows all have one size), and it keeps to the end while the
// user has not scrolled away from it.
class ProtocolListView : public QListView
{
    Q_OBJECT

public:
    explicit ProtocolListView(QWidget *parent = nullptr);

    // True while new rows scroll into view: the view is at its end.
    bool followsEnd() const { return m_follow; }
    // Lays out the rows again at the next turn of the event loop (the widest line grew).
    void relayout() { scheduleDelayedItemsLayout(); }

    void doItemsLayout() override;
    void selectAll() override;

Q_SIGNALS:
    // A layout of all rows took this long; batches of new rows should come less often.
    void layoutTook(qint64 milliseconds);
    void copyRequested();
    void fontChanged();

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_follow = true;
};
