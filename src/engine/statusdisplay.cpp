/*
 * Writes run progress into the window's numbered status panels, taking the counters from the
 * context's statistics and the start time from its run state. The text panels are skipped when
 * showsStatusTexts is off, but the elapsed-and-bytes panel and the file progress bar are written
 * regardless.
 */
#include "statusdisplay.h"

#include "messagetable.h"
#include "protocolformat.h"
#include "runcontext.h"

#include <QLocale>

void StatusDisplay::showItem(const QByteArray &path)
{
    if (!m_context.window.showsStatusTexts())
        return;
    m_context.window.setStatusText(0, ProtocolFormat::path(path));
}

void StatusDisplay::showExamined()
{
    if (!m_context.window.showsStatusTexts())
        return;
    const RunStatistics &s = m_context.stats;
    m_context.window.setStatusText(2, pair(s.FoldersExamined, s.FilesExamined));
}

void StatusDisplay::showSyncCounters()
{
    if (!m_context.window.showsStatusTexts())
        return;
    const RunStatistics &s = m_context.stats;
    // Panels 3 and 4 are shared with showDeletionCounters, so whichever of the two ran last
    // decides which form is shown.
    m_context.window.setStatusText(3, pair(s.FoldersCreated, s.FilesSynced));
    m_context.window.setStatusText(4, pair(s.FoldersNotCreated, s.FilesFailed));
}

void StatusDisplay::showDeletionCounters()
{
    if (!m_context.window.showsStatusTexts())
        return;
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
    // Each count goes through ProtocolFormat::count, so its spelling follows that formatter rather
    // than plain number text.
    return ProtocolFormat::count(first) + QLatin1Char('/') + ProtocolFormat::count(second);
}

QString StatusDisplay::elapsedText() const
{
    const QDateTime &start = m_context.state.StartTime;
    // Without a recorded start time the elapsed time is zero, rather than a span measured from an
    // invalid date.
    const qint64 ms = start.isValid() ? start.msecsTo(QDateTime::currentDateTime()) : 0;
    // A duration is shown as a time of day: a run longer than a day wraps.
    return ProtocolFormat::duration(ms, QLocale::system());
}

QString StatusDisplay::bytesText(double bytes)
{
    return ProtocolFormat::bytes(bytes, QLocale::system());
}
