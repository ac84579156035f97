/*
 * Serves one folder's entries, or a list of virtual paths, as a table model. setFolder or
 * setVirtualFolders builds rows in byte order of the names, and reset re-applies the last sort. A
 * zero-interval single-shot timer then runs fillSlice repeatedly, which fetches each row's
 * details, rows in view first, until m_filled reaches the row count. Sorting builds a permutation
 * m_order (view row to entry) and its inverse m_rowOf, and applyOrder swaps both in while
 * remapping persistent indexes. Types and icons are looked up once per suffix and shared by index.
 */
#include "filelistmodel.h"

#include "fileclipboard.h"
#include "messagetable.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QStyle>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

constexpr int SliceMilliseconds = 10;

// The locale's long time format without its time-zone part (" t" in German).
QString longTimeFormat(const QLocale &locale)
{
    // Quoted literal text is kept, quote characters included; only unquoted 't' is removed. For
    // example "HH:mm:ss t" becomes "HH:mm:ss " and, trimmed, "HH:mm:ss".
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
    return out.trimmed();
}

// The key the type cache uses: the last suffix, or the whole name without one.
QByteArray typeKey(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // With dot > 0, a leading-dot name such as ".bashrc" is its own key, while "a.TAR.GZ" gives
    // ".gz". Only a suffix is lowercased.
    return dot > 0 ? name.mid(dot).toLower() : name;
}

} // namespace

FileListModel::FileListModel(FileSystem &fs, QObject *parent)
    : QAbstractTableModel(parent)
    , m_fs(fs)
{
    // Numeric mode orders "file2" before "file10".
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStyle *style = QApplication::style();
    m_folderIcon = QIcon::fromTheme(u"folder"_s, style->standardIcon(QStyle::SP_DirIcon));
    m_fileIcon = style->standardIcon(QStyle::SP_FileIcon);
    m_linkIcon = style->standardIcon(QStyle::SP_FileLinkIcon);
    m_fillTimer.setSingleShot(true);
    // A zero interval lets each slice run as soon as pending events are handled, so the UI stays
    // responsive between slices.
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &FileListModel::fillSlice);
}

bool FileListModel::setFolder(const QByteArray &folder)
{
    QList<FileSystem::Entry> entries;
    const bool ok = m_fs.listFolder(folder, entries);
    // A failed listing still resets the model, so the old folder's rows do not linger beside the
    // error text.
    m_error = ok ? QString() : m_fs.lastErrorText();
    std::vector<Row> rows;
    rows.reserve(size_t(entries.size()));
    for (FileSystem::Entry &e : entries)
        rows.push_back(Row{std::move(e.name), e.kind});
    m_folder = folder;
    m_fileSystem = true;
    m_virtualPaths.clear();
    reset(std::move(rows));
    // The column is inserted through begin/endInsertColumns so attached views and headers learn of
    // the new section.
    if (!m_attributeColumn) {
        // Once there, it stays for later folders.
        beginInsertColumns({}, Attributes, Attributes);
        m_attributeColumn = true;
        endInsertColumns();
        Q_EMIT attributeColumnAdded();
    }
    return ok;
}

void FileListModel::setVirtualFolders(const QList<QByteArray> &paths)
{
    std::vector<Row> rows;
    for (const QByteArray &p : paths)
        rows.push_back(Row{p, FileSystem::Kind::Folder});
    m_folder.clear();
    m_fileSystem = false;
    m_error.clear();
    m_virtualPaths = paths;
    reset(std::move(rows));
}

void FileListModel::reset(std::vector<Row> rows)
{
    // A slice must not run against the old rows, which the moves below replace.
    m_fillTimer.stop();
    beginResetModel();
    m_rows = std::move(rows);
    m_keys.clear();
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    // The identity permutation is its own inverse, which keeps m_order and m_rowOf consistent
    // until the sort below replaces them.
    m_rowOf = m_order;
    m_filled = 0;
    m_cursor = 0;
    // Virtual rows never get details: marking them all Missing and counting them filled keeps
    // isFilling() false and the timer idle.
    if (!m_fileSystem) {
        for (Row &row : m_rows)
            row.state = Row::Missing;
        m_filled = m_rows.size();
    }
    endResetModel();
    // The shown order follows the last sort; a detail needs the details first.
    if (m_attrDirection != 0) {
        // The sort can call fillAll (for any column but Name), so the timer is started only when
        // rows are still pending afterwards.
        sortByAttributes(m_attrDirection);
    } else {
        sortBy(m_sortColumn, m_sortOrder);
    }
    if (isFilling())
        m_fillTimer.start();
}

QByteArray FileListModel::path(int entry) const
{
    // Virtual rows were built in the order of m_virtualPaths, so the entry index is also the index
    // into that list.
    if (!m_fileSystem)
        return m_virtualPaths.value(entry);
    return FileSystem::joinPath(m_folder, m_rows[size_t(entry)].name);
}

int FileListModel::rowOfName(const QByteArray &name) const
{
    // The binary search relies on file-system rows being in byte order of their names. Virtual
    // paths are not sorted, so that case is searched linearly below.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), name,
                                     [](const Row &r, const QByteArray &n) { return r.name < n; });
    if (m_fileSystem && it != m_rows.end() && it->name == name)
        return m_rowOf[size_t(it - m_rows.begin())];
    if (!m_fileSystem) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].name == name)
                return m_rowOf[i];
        }
    }
    return -1;
}

std::vector<FileListEntry> FileListModel::entries() const
{
    std::vector<FileListEntry> result;
    result.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        FileListEntry e;
        e.path = path(int(i));
        // A virtual entry has no folder, so its full path also serves as its name.
        e.name = m_fileSystem ? m_rows[i].name : e.path;
        e.isFolder = m_rows[i].kind == FileSystem::Kind::Folder;
        e.isFileSystem = m_fileSystem;
        result.push_back(std::move(e));
    }
    return result;
}

void FileListModel::setVisibleRows(int first, int last)
{
    m_visibleFirst = first;
    m_visibleLast = last;
}

void FileListModel::fillRow(Row &row)
{
    FileSystem::Info info;
    const QByteArray p = FileSystem::joinPath(m_folder, row.name);
    // A failed lookup is counted in m_filled like a success, so a vanished entry does not keep the
    // fill running.
    if (m_fs.info(p, info, FileSystem::WithAttributes)) {
        row.state = Row::Found;
        row.size = info.size;
        row.time = info.lastWriteTime;
        row.attributes = info.attributes;
    } else {
        // Vanished since the listing: the row keeps its name and kind only.
        row.state = Row::Missing;
    }
    row.type = typeOf(row);
    ++m_filled;
}

int FileListModel::typeOf(const Row &row)
{
    const bool folder = row.kind == FileSystem::Kind::Folder;
    // The key "/" cannot collide with a file key, which is either a suffix starting with '.' or a
    // name that cannot be "/".
    const QByteArray key = folder ? QByteArray("/") : typeKey(row.name);
    const auto it = m_typeBySuffix.constFind(key);
    if (it != m_typeBySuffix.constEnd())
        return *it;
    static const QMimeDatabase mimes;
    TypeInfo type;
    if (folder) {
        type.text = mimes.mimeTypeForName(u"inode/directory"_s).comment();
        type.icon = m_folderIcon;
    } else {
        // MatchExtension decides by the name only, so the file's contents are never read.
        const QMimeType mime = mimes.mimeTypeForFile(QString::fromUtf8(row.name), QMimeDatabase::MatchExtension);
        type.text = mime.comment();
        type.icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), m_fileIcon));
    }
    // The text and icon are stored once per key; rows hold only the index, and the index is never
    // invalidated because m_types only grows.
    m_types.push_back(type);
    const int index = int(m_types.size()) - 1;
    m_typeBySuffix.insert(key, index);
    return index;
}

void FileListModel::fillSlice()
{
    QElapsedTimer clock;
    clock.start();
    const int count = int(m_rows.size());
    int low = count;
    int high = -1;
    const auto fillViewRow = [&](int r) {
        // r is a view row and is mapped through m_order to the entry.
        Row &row = m_rows[size_t(m_order[size_t(r)])];
        if (row.state != Row::Pending)
            return;
        fillRow(row);
        low = std::min(low, r);
        high = std::max(high, r);
    };
    // The visible range is clamped to the rows that exist, so stale bounds from the view are
    // harmless.
    for (int r = std::max(0, m_visibleFirst); r <= std::min(m_visibleLast, count - 1); ++r) {
        fillViewRow(r);
        if (clock.elapsed() >= SliceMilliseconds)
            break;
    }
    // The cursor walks view rows from the top, and already-filled rows are skipped at no cost. The
    // inner check means a slice can go over SliceMilliseconds by at most one info call.
    while (m_cursor < size_t(count) && clock.elapsed() < SliceMilliseconds)
        fillViewRow(int(m_cursor++));
    // One dataChanged covers the span from the lowest to the highest filled view row, unfilled
    // rows in between included, rather than one signal per row.
    if (high >= 0)
        Q_EMIT dataChanged(index(low, 0), index(high, columnCount() - 1));
    if (isFilling())
        m_fillTimer.start();
    else
        Q_EMIT fillComplete();
}

void FileListModel::fillAll()
{
    if (!isFilling())
        return;
    m_fillTimer.stop();
    for (Row &row : m_rows) {
        if (row.state == Row::Pending)
            fillRow(row);
    }
    // The cursor is moved to the end so that later sequential slices have nothing left to visit.
    m_cursor = m_rows.size();
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT fillComplete();
}

bool FileListModel::lessForColumn(int column, const Row &a, const Row &b) const
{
    switch (column) {
    case Size:
        // Name and Attributes fall through to false here, so sortBy orders them only by the
        // collation key and then the entry index.
        return a.size < b.size;
    case Type:
        // A row without a type compares as an empty string and so comes before every known type.
        return (a.type >= 0 ? m_types[size_t(a.type)].text : QString())
            < (b.type >= 0 ? m_types[size_t(b.type)].text : QString());
    case Modified:
        return a.time < b.time;
    default:
        return false;
    }
}

void FileListModel::sortBy(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    m_attrDirection = 0;
    // Size, type and time are needed before comparing by them, so any column except Name first
    // fills every row.
    if (column != Name)
        fillAll();
    // Sort keys are built from the names once after each reset, which clears m_keys. Later sorts
    // of the same rows reuse them.
    if (m_keys.size() != m_rows.size()) {
        m_keys.clear();
        m_keys.reserve(m_rows.size());
        for (const Row &row : m_rows)
            m_keys.push_back(m_collator.sortKey(QString::fromUtf8(row.name)));
    }
    std::vector<int> order2(m_rows.size());
    std::iota(order2.begin(), order2.end(), 0);
    const auto less = [&](int x, int y) {
        const Row &a = m_rows[size_t(x)];
        const Row &b = m_rows[size_t(y)];
        const bool fa = a.kind == FileSystem::Kind::Folder;
        const bool fb = b.kind == FileSystem::Kind::Folder;
        if (fa != fb)
            return fa;
        if (lessForColumn(column, a, b))
            return true;
        if (lessForColumn(column, b, a))
            return false;
        const int c = m_keys[size_t(x)].compare(m_keys[size_t(y)]);
        // The last tie-break is the entry index, that is, byte order. It keeps the ordering
        // strict, so equal names and details still sort the same way every time.
        return c != 0 ? c < 0 : x < y;
    };
    std::sort(order2.begin(), order2.end(), less);
    // The whole ascending result is reversed, folder block and tie-breaks included.
    if (order == Qt::DescendingOrder)
        std::reverse(order2.begin(), order2.end());
    applyOrder(std::move(order2));
}

void FileListModel::sortByAttributes(int direction)
{
    // Any negative value means descending and any other value means ascending.
    m_attrDirection = direction < 0 ? -1 : 1;
    m_sortColumn = Attributes;
    fillAll();
    std::vector<QByteArray> letters;
    letters.reserve(m_rows.size());
    for (const Row &row : m_rows)
        letters.push_back(attributeLetters(row.attributes).toLatin1());
    // Stable from the shown order: equal letters keep their places.
    std::vector<int> order2 = m_order;
    std::stable_sort(order2.begin(), order2.end(), [&](int x, int y) {
        const int c = letters[size_t(x)].compare(letters[size_t(y)]);
        // Multiplying by the direction flips the comparison, so -1 sorts the letter strings in
        // descending byte order.
        return c * m_attrDirection < 0;
    });
    applyOrder(std::move(order2));
}

void FileListModel::applyOrder(std::vector<int> order)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> rowOf(order.size());
    // rowOf is the inverse of the new order: the entry at view row r gets the value r.
    for (size_t r = 0; r < order.size(); ++r)
        rowOf[size_t(order[r])] = int(r);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(rowOf[size_t(m_order[size_t(i.row())])], i.column()));
    m_order = std::move(order);
    m_rowOf = std::move(rowOf);
    // The sequential fill restarts from the top of the new view order. Rows already filled are
    // skipped.
    m_cursor = 0;
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::setColors(const QColor &compressed, const QColor &encrypted)
{
    m_compressed = compressed;
    m_encrypted = encrypted;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

QString FileListModel::sizeText(qint64 size, const QLocale &locale)
{
    return locale.toString(size);
}

QString FileListModel::timeText(qint64 fileTime, const QLocale &locale)
{
    const QDateTime local = FileSystem::fileTimeToDateTime(fileTime).toLocalTime();
    const QTime t = local.time();
    // Milliseconds are dropped, and a time of exactly 00:00:00 shows the date only.
    const QTime whole(t.hour(), t.minute(), t.second());
    const QString date = locale.toString(local.date(), QLocale::ShortFormat);
    if (whole == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(whole, longTimeFormat(locale));
}

QString FileListModel::attributeLetters(quint32 a)
{
    static constexpr struct
    {
        char letter;
        quint32 bit;
    } letters[] = {{'A', 0x20}, {'C', 0x800}, {'D', 0x10}, {'E', 0x4000}, {'H', 0x2},
                   {'R', 0x1},  {'S', 0x4},   {'T', 0x100}, {'O', 0x1000}};
    QString text;
    for (const auto &l : letters) {
        if (a & l.bit)
            text.append(QLatin1Char(l.letter));
    }
    return text;
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    // The fifth column exists only once a real folder has been shown; virtual lists before that
    // have four.
    return parent.isValid() ? 0 : (m_attributeColumn ? 5 : 4);
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    // The row comes from the view row through m_order, unlike name() and kind(), which take entry
    // indexes.
    const Row &row = m_rows[size_t(m_order[size_t(index.row())])];
    const bool found = row.state == Row::Found;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case Name:
            return QString::fromUtf8(row.name);
        case Size:
            return found && row.kind != FileSystem::Kind::Folder ? sizeText(row.size, m_locale) : QString();
        case Type:
            return row.type >= 0 ? m_types[size_t(row.type)].text : QString();
        case Modified:
            return found ? timeText(row.time, m_locale) : QString();
        case Attributes:
            return found ? attributeLetters(row.attributes) : QString();
        }
        return {};
    case Qt::EditRole:
        return index.column() == Name ? QVariant(QString::fromUtf8(row.name)) : QVariant();
    case Qt::DecorationRole:
        if (index.column() != Name)
            return {};
        if (row.kind == FileSystem::Kind::Folder)
            return m_folderIcon;
        if (row.kind == FileSystem::Kind::Link)
            return m_linkIcon;
        return row.type >= 0 ? m_types[size_t(row.type)].icon : m_fileIcon;
    case Qt::ForegroundRole:
        // Encrypted is checked first, so an entry with both attributes gets the encrypted colour.
        if (found && (row.attributes & FileSystem::Encrypted))
            return m_encrypted;
        if (found && (row.attributes & FileSystem::Compressed))
            return m_compressed;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Size)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return u"Name"_s;
    case Size:
        return u"Größe"_s;
    case Type:
        return u"Typ"_s;
    case Modified:
        return u"Geändert am"_s;
    case Attributes:
        return MessageTable::text(1055);
    }
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (m_rows[size_t(m_order[size_t(index.row())])].kind == FileSystem::Kind::Folder)
        f |= Qt::ItemIsDropEnabled;
    if (index.column() == Name && m_fileSystem)
        f |= Qt::ItemIsEditable;
    return f;
}

bool FileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != Name || !m_fileSystem)
        return false;
    const int entry = m_order[size_t(index.row())];
    // The signal carries the entry index, not the view row, and is not sent when the text is
    // unchanged.
    if (value.toString() != QString::fromUtf8(m_rows[size_t(entry)].name))
        Q_EMIT renameRequested(entry, value.toString());
    // It returns false in every case, so the row keeps its old name.
    return false;
}

QStringList FileListModel::mimeTypes() const
{
    return {u"text/uri-list"_s};
}

QMimeData *FileListModel::mimeData(const QModelIndexList &indexes) const
{
    // One index per row and column: a row counts once. A set, since a drag after
    // Ctrl+A hands in every cell of 100,000 rows.
    QList<QByteArray> paths;
    // With the set, the duplicate check stays cheap for every index handed in.
    QSet<int> seen;
    for (const QModelIndex &i : indexes) {
        if (!i.isValid() || seen.contains(i.row()))
            continue;
        seen.insert(i.row());
        paths.append(path(m_order[size_t(i.row())]));
    }
    return FileClipboard::mimeData(paths, false);
}

Qt::DropActions FileListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions FileListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}
