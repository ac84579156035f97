#pragma once

#include "runnotifier.h"

#include <QByteArray>

class BatchRun;

// How a batch run ended, as the desktop notification tells it: the job's name, "Fertig"
// or why it stopped or failed, and the counts of copied and failed files.
class BatchNotice
{
public:
    // "schedule" or "attach" in ORDOVIX_STARTED_BY: the run was started by a timer or by
    // an attached disk, so no one watches it and its end is told.
    static bool startedUnattended();

    static RunNotifier::Notice compose(BatchRun &run, const QByteArray &settingsFile,
                                       const QByteArray &protocolFile);
    // The run did what its job asks: loaded, finished, nothing failed, protocol written.
    static bool succeeded(BatchRun &run);

    // How long the program waits for a click on "Protokoll öffnen" after the run.
    static constexpr int AnswerWaitMs = 5 * 60 * 1000;
};
