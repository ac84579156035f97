#pragma once

#include "localfilesystem.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QTemporaryDir>
#include <memory>

// Builds small folder trees for tests and reads them back. Paths given to it are
// relative to the root, raw bytes like everywhere else; parents are created as
// needed. Builders return false on failure, so tests can QVERIFY them.
class TreeFixture
{
public:
    // A fresh temporary root, removed with the fixture (by bytes, so names that are not
    // UTF-8 go too).
    TreeFixture();
    // An existing root, left in place.
    explicit TreeFixture(const QByteArray &root);
    ~TreeFixture();
    TreeFixture(const TreeFixture &) = delete;
    TreeFixture &operator=(const TreeFixture &) = delete;

    bool isValid() const { return !m_root.isEmpty(); }
    QByteArray root() const { return m_root; }
    QByteArray path(const QByteArray &relative) const;

    bool file(const QByteArray &relative, const QByteArray &content = {});
    bool folder(const QByteArray &relative);
    bool link(const QByteArray &relative, const QByteArray &linkText);
    bool fifo(const QByteArray &relative);
    // The entry's own modification time (a link's, not its target's).
    bool setTime(const QByteArray &relative, qint64 seconds, qint64 nanoseconds = 0);
    bool setAttributes(const QByteArray &relative, quint32 attributes);

    // A chain of `levels` folders "d" in the folder `relative`, a file "f" holding the
    // level's number on each level; made inside the level above, as it may go deeper
    // than PATH_MAX.
    bool chain(const QByteArray &relative, int levels);
    // The path of a chain's level (0: the folder holding it).
    static QByteArray chainLevel(const QByteArray &folder, int level);
    // A chain of exactly `levels` levels with every file as `chain` writes it.
    static bool isChain(const QByteArray &folder, int levels);

    // The file's bytes; empty when it cannot be read.
    QByteArray read(const QByteArray &relative) const;
    // Every entry below the root, relative and sorted by bytes: folders end in "/",
    // links read "name -> text", fifos, sockets and devices end in "|".
    QByteArrayList list() const;
    // The same for any folder.
    static QByteArrayList listTree(const QByteArray &folder);
    // The descriptors this process has open now.
    static int openDescriptors();

    LocalFileSystem &fs() { return m_fs; }

private:
    bool makeParent(const QByteArray &relative);

    std::unique_ptr<QTemporaryDir> m_temp;
    QByteArray m_root;
    LocalFileSystem m_fs;
};
