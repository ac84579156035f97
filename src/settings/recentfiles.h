#pragma once

#include <QString>
#include <QStringList>

// The recently used settings files, most recent first, at most 25. Two names are
// one entry when their absolute clean paths are equal or both name the same existing
// file (device and inode, links followed); letter case counts, as it does on disk.
class RecentFiles
{
public:
    static constexpr int MaxEntries = 25;

    QStringList entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Takes stored names in order, passing over empty ones and repeats of an entry.
    // Files that are missing now stay: a stick may simply be out.
    void setEntries(const QStringList &names);
    // A name loaded or saved: made absolute against `workingDirectory`; an equal entry
    // moves to the top with this spelling, otherwise it is inserted there. The list
    // keeps its first 25 entries.
    void add(const QString &fileName, const QString &workingDirectory);
    // The picked entry goes to the top first.
    void moveToTop(int index);
    // Removes the entry equal to `path` (a vanished file).
    void remove(const QString &path);

    static bool sameEntry(const QString &a, const QString &b);
    // The drop-down caption: "&1 name.syn" ... "&9", "&A" ... "&P"; "&" in the name doubled.
    static QString caption(int index, const QString &path);

private:
    int indexOf(const QString &path) const;

    QStringList m_entries;
};
