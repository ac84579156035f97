/*
 * Keeps the last agreed state of each folder pair in one SQLite file. save() replaces a pair's
 * rows inside one write transaction, and load() reads them back into a hash keyed by relative
 * path. Each call opens its own Database and its own Statements, which close and finalize
 * themselves, so every early return releases what it took. A pair row is found by its two key
 * blobs, and its id ties the items rows to it. Errors end up in m_error as SQLite's message.
 */
#include "syncrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// An open database that closes on every way out.
class Database
{
public:
    // sqlite3_close_v2 accepts null, and a handle from a failed open still has to be closed, so
    // this covers every way out.
    ~Database() { sqlite3_close_v2(m_db); }

    bool open(const QString &path, bool create, QString &error)
    {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
            return fail(error);
        // Waits up to 5000 ms for another connection's lock instead of failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 5000); // another run of the same user writing just now
        // The tables are made on every open, so a fresh file works for load as well as save; the
        // key (pair, path) allows one row per item of a pair.
        return exec("CREATE TABLE IF NOT EXISTS pairs(id INTEGER PRIMARY KEY, left_key BLOB NOT NULL,"
                    " right_key BLOB NOT NULL, UNIQUE(left_key, right_key));"
                    "CREATE TABLE IF NOT EXISTS items(pair INTEGER NOT NULL, path BLOB NOT NULL,"
                    " kind INTEGER NOT NULL, left_size INTEGER, left_time INTEGER, left_inode INTEGER,"
                    " left_ctime INTEGER, right_size INTEGER, right_time INTEGER, right_inode INTEGER,"
                    " right_ctime INTEGER, PRIMARY KEY(pair, path)) WITHOUT ROWID;",
                    error);
    }

    bool exec(const char *sql, QString &error)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail(error);
    }

    bool fail(QString &error)
    {
        // m_db stays null only when SQLite could not allocate a handle at all, so there is no
        // message to read then.
        error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        return false;
    }

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

class Statement
{
public:
    // A failed prepare leaves m_st null, which valid() reports; the callers then fetch the reason
    // through Database::fail.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }
    ~Statement() { sqlite3_finalize(m_st); }
    bool valid() const { return m_st != nullptr; }
    sqlite3_stmt *operator*() const { return m_st; }
    void bind(int i, const QByteArray &bytes)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the QByteArray may go away before
        // the step.
        sqlite3_bind_blob(m_st, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 value) { sqlite3_bind_int64(m_st, i, value); }
    QByteArray blob(int i) const
    {
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_st, i)), sqlite3_column_bytes(m_st, i));
    }
    qint64 integer(int i) const { return sqlite3_column_int64(m_st, i); }

private:
    sqlite3_stmt *m_st = nullptr;
};

} // namespace

SyncRecord::SyncRecord(const QString &databasePath)
    : m_path(databasePath.isEmpty() ? defaultPath() : databasePath)
{
}

QString SyncRecord::defaultPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value such as "state" is ignored, as the XDG rules ask, and the home folder's
    // .local/state is used.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QLatin1String("/.local/state");
    return state + QLatin1String("/ordovix/twoway.sqlite");
}

SyncRecord::Load SyncRecord::load(const QByteArray &leftKey, const QByteArray &rightKey, Items &items)
{
    items.clear();
    m_error.clear();
    // Without a file no pair was ever saved: that is None, not Failed, and the open below does not
    // create the file.
    if (!QFileInfo::exists(m_path))
        return Load::None;
    Database db;
    if (!db.open(m_path, false, m_error))
        return Load::Failed;
    Statement pair(db.handle(), "SELECT id FROM pairs WHERE left_key = ? AND right_key = ?");
    if (!pair.valid())
        return db.fail(m_error), Load::Failed;
    pair.bind(1, leftKey);
    pair.bind(2, rightKey);
    const int found = sqlite3_step(*pair);
    if (found == SQLITE_DONE)
        return Load::None;
    if (found != SQLITE_ROW)
        return db.fail(m_error), Load::Failed;
    const qint64 id = pair.integer(0);

    Statement rows(db.handle(), "SELECT path, kind, left_size, left_time, left_inode, left_ctime, right_size,"
                                " right_time, right_inode, right_ctime FROM items WHERE pair = ?");
    if (!rows.valid())
        return db.fail(m_error), Load::Failed;
    rows.bind(1, id);
    int step;
    while ((step = sqlite3_step(*rows)) == SQLITE_ROW) {
        Item item;
        item.path = rows.blob(0);
        item.kind = FileSystem::Kind(rows.integer(1));
        // Inodes are stored as signed 64-bit integers, the only integer type SQLite has; the cast
        // back restores the same bits, so values above 2^63 survive.
        item.left = {rows.integer(2), rows.integer(3), quint64(rows.integer(4)), rows.integer(5)};
        item.right = {rows.integer(6), rows.integer(7), quint64(rows.integer(8)), rows.integer(9)};
        items.insert(item.path, item);
    }
    // A step error halfway through leaves no half-read record behind.
    if (step != SQLITE_DONE) {
        items.clear();
        return db.fail(m_error), Load::Failed;
    }
    return Load::Found;
}

bool SyncRecord::save(const QByteArray &leftKey, const QByteArray &rightKey, const QList<Item> &items)
{
    m_error.clear();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_error = folder;
        return false;
    }
    // Only the owner may read, write or enter the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Database db;
    // BEGIN IMMEDIATE takes the write lock before anything is read, so two saves cannot interleave
    // between finding the pair id and rewriting its items.
    if (!db.open(m_path, true, m_error) || !db.exec("BEGIN IMMEDIATE", m_error))
        return false;
    // The message is read before ROLLBACK, whose own result would replace it; errors of the
    // rollback itself are dropped.
    const auto rollBack = [&] {
        QString ignored;
        db.fail(m_error);
        db.exec("ROLLBACK", ignored);
        return false;
    };
    // DO UPDATE with a no-op assignment, not DO NOTHING, so that RETURNING also yields the id of a
    // pair that already exists.
    Statement pair(db.handle(), "INSERT INTO pairs(left_key, right_key) VALUES(?, ?)"
                                " ON CONFLICT(left_key, right_key) DO UPDATE SET left_key = left_key"
                                " RETURNING id");
    if (!pair.valid())
        return rollBack();
    pair.bind(1, leftKey);
    pair.bind(2, rightKey);
    if (sqlite3_step(*pair) != SQLITE_ROW)
        return rollBack();
    const qint64 id = pair.integer(0);
    sqlite3_reset(*pair);

    // All old items of the pair go first, so an item missing from the new list disappears from the
    // record.
    Statement drop(db.handle(), "DELETE FROM items WHERE pair = ?");
    if (!drop.valid())
        return rollBack();
    drop.bind(1, id);
    if (sqlite3_step(*drop) != SQLITE_DONE)
        return rollBack();

    Statement insert(db.handle(), "INSERT INTO items VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.valid())
        return rollBack();
    for (const Item &item : items) {
        insert.bind(1, id);
        insert.bind(2, item.path);
        insert.bind(3, qint64(item.kind));
        insert.bind(4, item.left.size);
        insert.bind(5, item.left.lastWriteTime);
        insert.bind(6, qint64(item.left.inode));
        insert.bind(7, item.left.changeTime);
        insert.bind(8, item.right.size);
        insert.bind(9, item.right.lastWriteTime);
        insert.bind(10, qint64(item.right.inode));
        insert.bind(11, item.right.changeTime);
        if (sqlite3_step(*insert) != SQLITE_DONE)
            return rollBack();
        // The reset lets the same prepared statement run for the next item; each bind overwrites
        // the previous value.
        sqlite3_reset(*insert);
    }
    // A failed COMMIT still rolls back, and m_error then holds the COMMIT's message.
    return db.exec("COMMIT", m_error) || rollBack();
}
