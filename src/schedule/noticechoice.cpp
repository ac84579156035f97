/*
 * Reads and writes the NotifyEveryBatchRun key (1 for on) in the watched jobs' INI file. A missing
 * key reads as off, and the setter syncs and reports any QSettings error.
 */
#include "noticechoice.h"

#include "watchedjobs.h"

#include <QSettings>

using namespace Qt::StringLiterals;

bool NoticeChoice::everyBatchRun()
{
    return QSettings(WatchedJobs::filePath(), QSettings::IniFormat).value(u"NotifyEveryBatchRun"_s, 0).toInt() == 1;
}

bool NoticeChoice::setEveryBatchRun(bool on)
{
    QSettings settings(WatchedJobs::filePath(), QSettings::IniFormat);
    settings.setValue(u"NotifyEveryBatchRun"_s, on ? 1 : 0);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
