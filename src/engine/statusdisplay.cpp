#include "statusdisplay.h"

#include "messagetable.h"
#include "runcontext.h"

#include <QFile>
#include <QLocale>
#include <QTime>

void StatusDisplay::showItem(const QByteArray &path)
{
    m_context.window.setStatusText(0, QFile::decodeName(path));
}

void StatusDisplay::showExamined()
{
    const RunStatistics &s = m_context.stats;
    m_context.window.setStatusText(2, pair(s.FoldersExamined, s.FilesExamined));
}

void StatusDisplay::showSyncCounters()
{
    const RunStatistics &s = m_context.stats;
    m_context.window.setStatusText(3, pair(s.FoldersCreated, s.FilesSynced));
    m_context.window.setStatusText(4, pair(s.FoldersNotCreated, s.FilesFailed));
}

void StatusDisplay::showDeletionCounters()
{
    const RunStatistics &s = m_context.stats;
    m_context.window.setStatusText(3, pair(s.FoldersDeleted, s.FilesDeleted));
    m_context.window.setStatusText(4, pair(s.FoldersNotDeleted, s.FilesNotDeleted));
}

void StatusDisplay::showElapsedAndBytes(double bytes)
{
    m_context.window.setStatusText(5, elapsedText() + QStringLiteral(" / ") + bytesText(bytes)
                                          + MessageTable::text(1074));
}

void StatusDisplay::showFileProgress(int percent)
{
    m_context.window.setFileProgress(percent);
}

QString StatusDisplay::pair(qint32 first, qint32 second)
{
    return QString::number(first) + QLatin1Char('/') + QString::number(second);
}

QString StatusDisplay::elapsedText() const
{
    const QDateTime &start = m_context.state.StartTime;
    const qint64 secs = start.isValid() ? start.secsTo(QDateTime::currentDateTime()) : 0;
    // A duration is shown as a time of day: a run longer than a day wraps.
    return QTime(0, 0).addSecs(int(secs % 86400)).toString(QStringLiteral("HH:mm:ss"));
}

QString StatusDisplay::bytesText(double bytes)
{
    return QLocale::system().toString(bytes, 'f', 0);
}
