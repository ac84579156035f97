#pragma once

#include "filelistentry.h"
#include "filesystem.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QTimer>
#include <vector>

// The entries of one folder for a pane's list views. One listFolder gives names and
// kinds at once; size, time, attribute word, type and icon then fill in slices of
// about 10 ms between events, the rows in view first. Rows are kept in byte order of
// the names (entries() gives them so); the shown order is a separate permutation.
// Type and icon come from the name alone: an entry is never opened.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Size, Type, Modified, Attributes };

    explicit FileListModel(FileSystem &fs, QObject *parent = nullptr);

    // Lists the folder; false (and an empty list with errorText()) when it cannot be
    // read. The pending fill of the last folder is dropped.
    bool setFolder(const QByteArray &folder);
    // Virtual entries without a folder (the tree's root lists its volumes).
    void setVirtualFolders(const QList<QByteArray> &paths);
    QByteArray folder() const { return m_folder; }
    bool isFileSystem() const { return m_fileSystem; }
    QString errorText() const { return m_error; }

    int entryCount() const { return int(m_rows.size()); }
    // Row of the view <-> entry (byte order).
    int entryAt(int row) const { return m_order[size_t(row)]; }
    int rowOf(int entry) const { return m_rowOf[size_t(entry)]; }
    QByteArray name(int entry) const { return m_rows[size_t(entry)].name; }
    QByteArray path(int entry) const;
    FileSystem::Kind kind(int entry) const { return m_rows[size_t(entry)].kind; }
    // The row of the entry called `name`, -1 when there is none.
    int rowOfName(const QByteArray &name) const;
    // Every entry in byte order with `selected` false.
    std::vector<FileListEntry> entries() const;

    // The view rows to fill first.
    void setVisibleRows(int first, int last);
    bool isFilling() const { return m_filled < m_rows.size(); }
    // Fills everything now (tests, sorting by a detail).
    void fillAll();

    // Sorts by a column; `Attributes` compares the letters by bytes, `direction` +1 or
    // -1, without folders first.
    void sortBy(int column, Qt::SortOrder order);
    void sortByAttributes(int direction);
    int sortColumn() const { return m_sortColumn; }

    void setColors(const QColor &compressed, const QColor &encrypted);

    // Texts of the detail columns.
    static QString sizeText(qint64 size, const QLocale &locale);
    static QString timeText(qint64 fileTime, const QLocale &locale);
    static QString attributeLetters(quint32 attributes);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Renaming in place asks the pane (renameRequested); the model never renames.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    // A drag that ends as a move deletes nothing here: the receiver moves.
    bool removeRows(int, int, const QModelIndex &) override { return false; }

Q_SIGNALS:
    void renameRequested(int entry, const QString &newName);
    // The details of every row are in.
    void fillComplete();
    // The "Attribute" column was appended (once).
    void attributeColumnAdded();

private:
    struct Row
    {
        QByteArray name;
        FileSystem::Kind kind = FileSystem::Kind::None;
        enum State : quint8 { Pending, Found, Missing } state = Pending;
        quint32 attributes = 0;
        qint64 size = 0;
        qint64 time = 0;
        int type = -1;
    };
    struct TypeInfo
    {
        QString text;
        QIcon icon;
    };

    void reset(std::vector<Row> rows);
    void fillSlice();
    void fillRow(Row &row);
    int typeOf(const Row &row);
    void applyOrder(std::vector<int> order);
    bool lessForColumn(int column, const Row &a, const Row &b) const;

    FileSystem &m_fs;
    QByteArray m_folder;
    bool m_fileSystem = false;
    bool m_attributeColumn = false;
    QString m_error;
    QList<QByteArray> m_virtualPaths;
    std::vector<Row> m_rows;
    std::vector<int> m_order;
    std::vector<int> m_rowOf;
    std::vector<QCollatorSortKey> m_keys;
    size_t m_filled = 0;   // rows with details
    size_t m_cursor = 0;   // next view row the sequential fill looks at
    int m_visibleFirst = 0;
    int m_visibleLast = -1;
    int m_sortColumn = Name;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_attrDirection = 0; // non-zero while sorted by attributes
    QTimer m_fillTimer;
    QCollator m_collator;
    QLocale m_locale;
    QHash<QByteArray, int> m_typeBySuffix;
    std::vector<TypeInfo> m_types;
    QIcon m_folderIcon;
    QIcon m_linkIcon;
    QIcon m_fileIcon;
    QColor m_compressed{0, 128, 0};
    QColor m_encrypted{0, 0, 255};
};
