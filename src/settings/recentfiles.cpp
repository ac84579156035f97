/*
 * Keeps an ordered list of names and judges two names equal by their clean absolute paths first
 * and by file identity second. Every lookup goes through indexOf, which compares the name with
 * each entry through sameEntry, so one lookup may cost file-system calls per entry. setEntries,
 * add and remove rely on it to keep the list free of repeats, and add and setEntries hold it to
 * MaxEntries.
 */
#include "recentfiles.h"

#include "localfilesystem.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

bool RecentFiles::sameEntry(const QString &a, const QString &b)
{
    // Relative names resolve against the process's current folder, e.g. "a/../b.syn" and "b.syn"
    // match.
    if (QDir::cleanPath(QDir::current().absoluteFilePath(a)) == QDir::cleanPath(QDir::current().absoluteFilePath(b)))
        return true;
    // Identity is checked only when both names are existing files.
    if (!QFileInfo(a).isFile() || !QFileInfo(b).isFile())
        return false;
    // Same device and inode, links followed (the check serves files as well as folders).
    LocalFileSystem fs;
    return fs.sameFolder(QFile::encodeName(a), QFile::encodeName(b));
}

int RecentFiles::indexOf(const QString &path) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (sameEntry(m_entries.at(i), path))
            return i;
    }
    return -1;
}

void RecentFiles::setEntries(const QStringList &names)
{
    m_entries.clear();
    for (const QString &name : names) {
        if (name.isEmpty() || indexOf(name) >= 0)
            continue;
        m_entries << name;
        // Stops once MaxEntries are taken; later names are not examined.
        if (m_entries.size() == MaxEntries)
            break;
    }
}

void RecentFiles::add(const QString &fileName, const QString &workingDirectory)
{
    if (fileName.isEmpty())
        return;
    // Resolved against the given folder, not the current one, before the lookup.
    const QString full = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(fileName));
    const int at = indexOf(full);
    if (at >= 0)
        m_entries.removeAt(at);
    // The new spelling takes the top even when an equal entry was removed.
    m_entries.prepend(full);
    while (m_entries.size() > MaxEntries)
        m_entries.removeLast();
}

void RecentFiles::moveToTop(int index)
{
    if (index > 0 && index < m_entries.size())
        m_entries.move(index, 0);
}

void RecentFiles::remove(const QString &path)
{
    const int at = indexOf(path);
    if (at >= 0)
        m_entries.removeAt(at);
}

QString RecentFiles::caption(int index, const QString &path)
{
    // Indices 0 to 8 give keys 1 to 9, then letters: index 9 gives A, index 24 gives P.
    const QChar key = index < 9 ? QChar(u'1' + index) : QChar(u'A' + (index - 9));
    QString name = QFileInfo(path).fileName();
    // Doubled so that a menu shows the "&" instead of taking it as a shortcut marker.
    name.replace(u'&', u"&&"_s);
    return u"&"_s + key + u' ' + name;
}
