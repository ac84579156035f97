/*
 * Finds the program's HTML help, first beside the program, then in share/doc next to a "bin"
 * folder; empty when neither is a readable file.
 */
#include "helpfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool isReadableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

QString HelpFile::locate(const QString &executablePath)
{
    if (executablePath.isEmpty())
        return {};
    const QFileInfo program(executablePath);
    const QDir folder = program.absoluteDir();

    // A leading dot names a hidden file, not an extension.
    QString name = program.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // For example, "tool.AppImage" becomes "tool", so the help sought is "tool.html".
    if (dot > 0)
        name.truncate(dot);
    const QString beside = folder.filePath(name + u".html"_s);
    if (isReadableFile(beside))
        return QDir::cleanPath(beside);

    if (folder.dirName() == "bin"_L1) {
        // For /usr/bin/ordovix this cleans to /usr/share/doc/ordovix/ordovix.html.
        const QString installed = QDir::cleanPath(folder.filePath(u"../share/doc/ordovix/ordovix.html"_s));
        if (isReadableFile(installed))
            return installed;
    }
    return {};
}

QString HelpFile::locate()
{
    return locate(QCoreApplication::applicationFilePath());
}
