#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <vector>

// Paths of a long list kept as a few words each: a path is split after its last "/"
// into a folder, stored once however many paths share it, and a name, stored in one
// block of bytes with the others. A path comes back byte for byte as it went in
// (with or without a final "/", empty, or without any "/").
class PathTable
{
public:
    struct Ref
    {
        quint32 folder = 0; // index into folders(); 0 is the empty folder
        quint32 name = 0;   // offset of the name in the block; 0 is the empty name
    };

    PathTable();

    Ref add(QByteArrayView path);
    QByteArray path(Ref ref) const;
    QByteArrayView folder(quint32 index) const { return m_folders[qsizetype(index)]; }
    QByteArrayView name(quint32 offset) const;
    qsizetype folderCount() const { return m_folders.size(); }
    // Bytes held for the names.
    qsizetype nameBytes() const { return qsizetype(m_names.size()); }
    void clear();

private:
    quint32 addFolder(QByteArrayView folder);
    quint32 addName(QByteArrayView name);

    QList<QByteArray> m_folders;
    QHash<QByteArray, quint32> m_folderIndex;
    quint32 m_lastFolder = 0; // paths come folder by folder: the last one is likely again
    // Each name as its length (7 bits a byte, high bit: more bytes follow), then its bytes.
    std::vector<char> m_names;
};
