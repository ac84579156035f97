#include "protocollistview.h"

#include "protocolmodel.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>

ProtocolListView::ProtocolListView(QWidget *parent)
    : QListView(parent)
{
    setUniformItemSizes(true);
    setWrapping(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setDragEnabled(false);

    // At the end (or with nothing to scroll) the view follows new rows; anywhere else
    // it stays where the user put it.
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { m_follow = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_follow)
            bar->setValue(maximum);
    });
}

void ProtocolListView::doItemsLayout()
{
    QElapsedTimer timer;
    timer.start();
    QListView::doItemsLayout();
    Q_EMIT layoutTook(timer.elapsed());
}

void ProtocolListView::selectAll()
{
    // Ctrl+A takes the lines that have not become rows yet as well.
    if (auto *protocolModel = qobject_cast<ProtocolModel *>(model()))
        protocolModel->flush();
    if (!model() || !selectionModel() || model()->rowCount(rootIndex()) == 0)
        return;
    // One range, not one selection per row.
    const QModelIndex first = model()->index(0, 0, rootIndex());
    const QModelIndex last = model()->index(model()->rowCount(rootIndex()) - 1, 0, rootIndex());
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
}

void ProtocolListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &roles)
{
    // QListView would lay out every row again; with uniform sizes a repaint will do.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ProtocolListView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        Q_EMIT copyRequested();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ProtocolListView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Q_EMIT fontChanged();
}
