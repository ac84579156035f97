/*
 * Keeps each path as a folder index and a name offset: folders are deduplicated into a list
 * through a hash, names are appended to one byte block behind a 7-bit length, and path() joins the
 * two back.
 */
#include "pathtable.h"

PathTable::PathTable()
{
    clear();
}

void PathTable::clear()
{
    // Slot 0 is the empty folder, so a path without a slash needs no entry of its own.
    m_folders = {QByteArray()};
    m_folderIndex.clear();
    m_folderIndex.insert(QByteArray(), 0);
    m_lastFolder = 0;
    m_names.assign(1, 0); // offset 0: the empty name
    m_names.shrink_to_fit();
}

PathTable::Ref PathTable::add(QByteArrayView path)
{
    // Without a slash, cut is 0, giving the empty folder and the whole path as the name; "a/b/"
    // gives an empty name.
    const qsizetype cut = path.lastIndexOf('/') + 1;
    return {addFolder(path.first(cut)), addName(path.sliced(cut))};
}

quint32 PathTable::addFolder(QByteArrayView folder)
{
    // Consecutive paths usually share a folder, so this skips the hash lookup.
    if (folder == QByteArrayView(m_folders[qsizetype(m_lastFolder)]))
        return m_lastFolder;
    const QByteArray key = folder.toByteArray();
    auto it = m_folderIndex.constFind(key);
    if (it == m_folderIndex.constEnd()) {
        it = m_folderIndex.insert(key, quint32(m_folders.size()));
        m_folders.append(key);
    }
    m_lastFolder = it.value();
    return m_lastFolder;
}

quint32 PathTable::addName(QByteArrayView name)
{
    if (name.isEmpty())
        return 0;
    const auto offset = quint32(m_names.size());
    // Length 300 becomes 0xAC (low seven bits 44, more follows) then 0x02; a length under 128
    // takes one byte.
    for (auto length = quint64(name.size());; length >>= 7) {
        m_names.push_back(char((length & 0x7F) | (length > 0x7F ? 0x80 : 0)));
        if (length <= 0x7F)
            break;
    }
    m_names.insert(m_names.end(), name.begin(), name.end());
    return offset;
}

QByteArrayView PathTable::name(quint32 offset) const
{
    const char *at = m_names.data() + offset;
    qsizetype length = 0;
    // Rebuilds the length low bits first, in the order addName wrote it.
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(*at++);
        length |= qsizetype(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return {at, length};
}

QByteArray PathTable::path(Ref ref) const
{
    const QByteArrayView folderPart = folder(ref.folder);
    const QByteArrayView namePart = name(ref.name);
    QByteArray result;
    result.reserve(folderPart.size() + namePart.size());
    result.append(folderPart).append(namePart);
    return result;
}
