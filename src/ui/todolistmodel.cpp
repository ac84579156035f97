#include "todolistmodel.h"

#include "todolist.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// Side of every pixmap; the coordinates below assume this square, and the arrow's mirroring uses
// it as the width.
constexpr int ImageSize = 16;

// The pictures are drawn here: a bare X server has no icon theme to take them from.
// 0 and 1: an arrow in the direction of the sync pass; 2 and 3: a red cross for a
// deletion, with a small mark on the side of the folder it deletes in. Rows of the
// memory of runs in both directions: 4 and 5 a purple cross with two arrow heads (a
// deletion carried over, in the left resp. right folder), 6 two pages with an orange
// mark (a conflict: both versions kept), 7 a turning arrow (a change copied back).
void drawCarriedDeletion(QPainter &painter, bool inRight)
{
    painter.setPen(QPen(QColor(0xA0, 0x00, 0xA0), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 2), QPointF(12, 10));
    painter.drawLine(QPointF(12, 2), QPointF(4, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    // Arrow heads both ways, the filled one towards the folder it deletes in.
    painter.drawPolygon(QPolygonF({QPointF(inRight ? 12 : 4, 11.5), QPointF(inRight ? 16 : 0, 13.5),
                                   QPointF(inRight ? 12 : 4, 15.5)}));
    // The shaft runs from x 4 to 12 at the head's centre height of 13.5, so the filled head (x 12
    // to 16 on the right, 4 to 0 on the left) sits at one of its ends.
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(4, 13.5), QPointF(12, 13.5));
}

void drawConflict(QPainter &painter)
{
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(1.5, 1.5, 8, 10));
    // The second page is offset by (4, 3) and drawn after the first, so it covers part of it; the
    // orange bar and dot below are painted on this front page.
    painter.drawRect(QRectF(5.5, 4.5, 8, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE0, 0x70, 0x00));
    painter.drawRect(QRectF(8.5, 6, 2, 5));
    painter.drawRect(QRectF(8.5, 12, 2, 1.8));
}

void drawCopyBack(QPainter &painter)
{
    // A turning arrow: what was deleted on one side comes back, changed.
    QPainterPath path;
    path.moveTo(3, 13);
    path.lineTo(3, 7);
    // The arc starts at the left edge of the rect (3, 7) and sweeps -180 degrees, clockwise over
    // the top, to (12, 7); the line then meets the head's upper edge at y 9, and the head's tip is
    // at (12, 14.5).
    path.arcTo(QRectF(3, 2, 9, 10), 180, -180);
    path.lineTo(12, 9);
    painter.setPen(QPen(QColor(0x00, 0x80, 0x40), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x80, 0x40));
    painter.drawPolygon(QPolygonF({QPointF(8.5, 9), QPointF(15.5, 9), QPointF(12, 14.5)}));
}

QIcon drawImage(int phase)
{
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Phases 0 and 2 point right and 1 and 3 point left; only the arrow and red-cross branches use
    // this.
    const bool towardsRight = phase == 0 || phase == 2;
    // The named image numbers are tested first; any other number of 2 or more gets the red cross.
    if (phase == ToDoRow::CarryDeleteLeft || phase == ToDoRow::CarryDeleteRight) {
        drawCarriedDeletion(painter, phase == ToDoRow::CarryDeleteRight);
    } else if (phase == ToDoRow::ConflictImage) {
        drawConflict(painter);
    } else if (phase == ToDoRow::CopyBackImage) {
        drawCopyBack(painter);
    } else if (phase < 2) {
        QPainterPath arrow;
        arrow.moveTo(1.5, 6);
        arrow.lineTo(8.5, 6);
        arrow.lineTo(8.5, 2.5);
        arrow.lineTo(14.5, 8);
        arrow.lineTo(8.5, 13.5);
        arrow.lineTo(8.5, 10);
        arrow.lineTo(1.5, 10);
        arrow.closeSubpath();
        // The transform maps x to 16 - x, e.g. the tip at 14.5 goes to 1.5, so the arrow points
        // left.
        if (!towardsRight)
            arrow = QTransform(-1, 0, 0, 1, ImageSize, 0).map(arrow);
        // The toolbar's colours: green left to right, blue right to left.
        painter.setPen(QPen(towardsRight ? QColor(0x00, 0x50, 0x00) : QColor(0x00, 0x30, 0x80), 1));
        painter.setBrush(towardsRight ? QColor(0x00, 0xA0, 0x00) : QColor(0x20, 0x60, 0xD0));
        painter.drawPath(arrow);
    } else {
        painter.setPen(QPen(QColor(0xE0, 0x00, 0x00), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 3), QPointF(12, 11));
        painter.drawLine(QPointF(12, 3), QPointF(4, 11));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x40, 0x40, 0x40));
        // The mark sits on the deleting side: from x 11 with tip +4 the head spans 11 to 15; from
        // x 5 with tip -4 it spans 5 to 1.
        const qreal x = towardsRight ? 11 : 5;
        const qreal tip = towardsRight ? 4 : -4;
        painter.drawPolygon(QPolygonF({QPointF(x, 12), QPointF(x + tip, 14), QPointF(x, 16)}));
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// m_rows starts at the list's current count, so rows that exist before construction are shown
// without an insert.
ToDoListModel::ToDoListModel(ToDoList &list, QObject *parent)
    : QAbstractItemModel(parent)
    , m_list(list)
    , m_rows(list.rowCount())
{
    for (int phase = 0; phase < int(m_images.size()); ++phase)
        m_images[size_t(phase)] = drawImage(phase);
    connect(&m_batch, &BatchTimer::due, this, &ToDoListModel::flush);
    connect(&list, &ToDoList::rowAppended, &m_batch, &BatchTimer::request);
    connect(&list, &ToDoList::rowChanged, this, &ToDoListModel::rowChanged);
    connect(&list, &ToDoList::allChecksChanged, this, &ToDoListModel::allChecksChanged);
    connect(&list, &ToDoList::reset, this, &ToDoListModel::listReset);
}

QModelIndex ToDoListModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only top-level indexes exist; rows that are appended but not yet flushed (row >= m_rows) get
    // an invalid index.
    if (parent.isValid() || row < 0 || row >= m_rows || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex ToDoListModel::parent(const QModelIndex &) const
{
    return {};
}

int ToDoListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ToDoListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QIcon ToDoListModel::image(int phase) const
{
    // Out-of-range numbers are clamped, e.g. -1 gives the first picture and any number past the
    // end gives the last.
    return m_images[size_t(qBound(0, phase, int(m_images.size()) - 1))];
}

QVariant ToDoListModel::data(const QModelIndex &index, int role) const
{
    // Rows of the list that are not flushed yet are not served.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case SourceColumn: return QFile::decodeName(m_list.sourcePath(row));
        case ActionColumn: return actionText(row);
        case TargetColumn: return QFile::decodeName(m_list.targetFolder(row));
        }
        break;
    case Qt::CheckStateRole:
        if (index.column() == SourceColumn)
            return m_list.isChecked(row) ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::DecorationRole:
        if (index.column() == SourceColumn)
            return image(m_list.image(row));
        break;
    default:
        break;
    }
    return {};
}

QString ToDoListModel::actionText(int row) const
{
    // A handful of distinct texts: made once each, shared by every row showing them.
    const RowKind kind = m_list.kind(row);
    const int code = m_list.actionCode(row);
    // The kind fills the upper 32 bits and the code the lower ones; casting the code to quint32
    // keeps a negative code from sign-extending into the kind bits. E.g. kind 2 and code 5 give
    // 0x0000000200000005.
    const quint64 key = quint64(kind) << 32 | quint32(code);
    auto it = m_actionTexts.constFind(key);
    if (it == m_actionTexts.constEnd())
        it = m_actionTexts.insert(key, ToDoRow::actionText(kind, code));
    return it.value();
}

bool ToDoListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the source column's check state of a shown row can be edited, and only while checks are
    // not locked.
    if (m_locked || role != Qt::CheckStateRole || !index.isValid() || index.column() != SourceColumn
        || index.row() >= m_rows)
        return false;
    // Any state other than Checked, partially checked included, unchecks the row.
    m_list.setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags ToDoListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The flags are read at query time, so locking takes the check box away from every row without
    // changing the data.
    if (index.column() == SourceColumn && !m_locked)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ToDoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case SourceColumn: return u"Quellpfad"_s;
    case ActionColumn: return u"Nötige Aktion"_s;
    case TargetColumn: return u"Zielordner"_s;
    }
    return {};
}

void ToDoListModel::setChecksLocked(bool locked)
{
    m_locked = locked;
}

void ToDoListModel::setRowsChecked(const QList<int> &rows, bool checked)
{
    if (m_locked || rows.isEmpty())
        return;
    // While m_bulk is set, rowChanged ignores per-row notifications, so one dataChanged covers
    // first..last. E.g. rows {7, 2, 9} report rows 2 to 9 once, including unchanged rows between
    // them. If every row is out of range, no dataChanged is sent, but checksChanged still is.
    m_bulk = true;
    int first = m_rows;
    int last = -1;
    for (int row : rows) {
        if (row < 0 || row >= m_rows)
            continue;
        m_list.setChecked(row, checked);
        first = qMin(first, row);
        last = qMax(last, row);
    }
    m_bulk = false;
    if (last >= first)
        Q_EMIT dataChanged(index(first, SourceColumn), index(last, SourceColumn), {Qt::CheckStateRole});
    Q_EMIT checksChanged();
}

void ToDoListModel::flush()
{
    m_batch.taken();
    const int total = m_list.rowCount();
    // Inserts every row appended since the last flush as one block, e.g. with m_rows 100 and total
    // 130 it inserts rows 100 to 129; a count that is smaller or equal changes nothing.
    if (total > m_rows) {
        beginInsertRows({}, m_rows, total - 1);
        m_rows = total;
        endInsertRows();
    }
}

int ToDoListModel::pendingRows() const
{
    // Rows in the list that the model does not show yet; 0 right after a flush.
    return m_list.rowCount() - m_rows;
}

void ToDoListModel::rowChanged(int index)
{
    if (m_bulk)
        return;
    // A change to an unflushed row needs no dataChanged, since the row appears with its state when
    // it is inserted; checksChanged is still emitted.
    if (index < m_rows)
        Q_EMIT dataChanged(this->index(index, SourceColumn), this->index(index, SourceColumn), {Qt::CheckStateRole});
    Q_EMIT checksChanged();
}

void ToDoListModel::allChecksChanged()
{
    // One signal for the whole source column rather than one per row.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, SourceColumn), index(m_rows - 1, SourceColumn), {Qt::CheckStateRole});
    Q_EMIT checksChanged();
}

void ToDoListModel::listReset()
{
    // Codes may map to different texts after a reset, so the cache is cleared. Cancelling the
    // batch keeps a late flush from running once m_rows has been re-read inside the reset.
    m_actionTexts.clear();
    m_batch.cancel();
    beginResetModel();
    m_rows = m_list.rowCount();
    endResetModel();
    Q_EMIT checksChanged();
}
