/*
 * Checks a volume before a job: read-only mount via statvfs, and a running file-system checker
 * found by scanning /proc's process folders.
 */
#include "volumestate.h"

#include <QDir>
#include <QFile>

#include <sys/statvfs.h>

bool VolumeState::isReadOnly(const QByteArray &path)
{
    struct statvfs info{};
    // A failing statvfs counts as writable.
    return ::statvfs(path.constData(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

bool VolumeState::isBeingChecked(const QByteArray &source, const QByteArray &procFolder)
{
    if (!source.startsWith('/'))
        return false;
    const QString proc = QFile::decodeName(procFolder);
    const QStringList pids = QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        // Only numeric entries of /proc are processes.
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        QFile file(proc + u'/' + pid + QStringLiteral("/cmdline"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // cmdline holds NUL-separated arguments; only the first 64 KiB are read.
        const QList<QByteArray> arguments = file.read(65536).split('\0');
        if (arguments.isEmpty())
            continue;
        const QByteArray program = arguments.first().mid(arguments.first().lastIndexOf('/') + 1);
        if (!program.startsWith("fsck") && !program.startsWith("e2fsck") && !program.startsWith("xfs_repair"))
            continue;
        // An exact byte match: "/dev/sda1" matches only that argument, not another spelling of the
        // device.
        if (arguments.contains(source))
            return true;
    }
    return false;
}
