/*
 * Builds the desktop notice for a finished batch run and judges whether the run succeeded. The
 * helper failure() looks for a reason in a fixed order: the protocol-file error, the load failure,
 * the disk-full message, then the status text of panel 0. Both compose() and succeeded() use it,
 * and both also count failed files. startedUnattended() reads only the environment.
 */
#include "batchnotice.h"

#include "batchrun.h"
#include "headlesswindow.h"
#include "messagetable.h"
#include "scheduleunits.h"
#include "syncengine.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

constexpr int FinishedMessage = 1004;   // "Fertig"
constexpr int StoppedMessage = 1001;    // "Abgebrochen"
constexpr int DiskFullMessage = 1022;
constexpr int CountsMessage = 1210;     // "Kopiert: %s, fehlgeschlagen: %s"

// Why the run did not finish; empty when it did.
QString failure(BatchRun &run)
{
    // This order decides the text: a protocol-file error outranks a load failure, which outranks
    // anything the run itself reported.
    if (!run.fileError().isEmpty())
        return run.fileError();
    if (!run.loaded())
        return run.loadFailure();
    HeadlessWindow &window = run.window();
    if (window.messages().contains(MessageTable::text(DiskFullMessage)))
        return MessageTable::text(DiskFullMessage);
    const QString status = window.statusText(0);
    if (status.startsWith(MessageTable::text(FinishedMessage)))
        return {};
    if (status.startsWith(MessageTable::text(StoppedMessage)))
        return MessageTable::text(StoppedMessage);
    // Refused before it began: the reason is the protocol's one line.
    const QList<ProtocolLine> &lines = window.protocol().lines();
    // With an empty protocol, the stopped text stands in as the reason.
    return lines.isEmpty() ? MessageTable::text(StoppedMessage) : lines.constLast().text;
}

} // namespace

bool BatchNotice::startedUnattended()
{
    const QByteArray cause = qgetenv(ScheduleUnits::StartedByVariable);
    // Any other value, and an unset variable, count as attended.
    return cause == "schedule" || cause == "attach";
}

bool BatchNotice::succeeded(BatchRun &run)
{
    // A run that finished with even one failed file still counts as failed.
    return failure(run).isEmpty() && run.engine().statistics().FilesFailed == 0;
}

RunNotifier::Notice BatchNotice::compose(BatchRun &run, const QByteArray &settingsFile,
                                         const QByteArray &protocolFile)
{
    const RunStatistics &stats = run.engine().statistics();
    const QString reason = failure(run);
    RunNotifier::Notice notice;
    notice.summary = u"Ordovix: "_s + ScheduleUnits::jobName(settingsFile);
    // Example: a run that finished with 12 files copied and 1 failed gets the finished text, a
    // newline and the counts message filled with "12" and "1", and it is critical because
    // FilesFailed is 1.
    notice.body = (reason.isEmpty() ? MessageTable::text(FinishedMessage) : reason) + u'\n'
        + MessageTable::format(CountsMessage, {QString::number(stats.FilesSynced), QString::number(stats.FilesFailed)});
    notice.critical = !succeeded(run);
    notice.protocolFile = protocolFile;
    return notice;
}
