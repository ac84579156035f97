#pragma once

#include "optioncaptions.h"
#include "protocol.h"
#include "protocolswitch.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>

struct SyncOptions;
struct RunStatistics;
struct RunState;

// The frame a run writes around the lines of its passes: the header with the options,
// the opening lines of each pass and the summary of the counters. Whether the protocol
// is on is asked of the switch at every group of lines (the switch's NoProtokoll
// counts, not the copy in SyncOptions).
class RunReport
{
public:
    RunReport(Protocol &protocol, ProtocolSwitch protocolSwitch,
              const QLocale &locale = QLocale::system());

    // After the run's preparation. options/state as they are then; driveDynamic: the
    // run was started with drive dynamisation (/D).
    void writeHeader(const SyncOptions &options, const RunState &state, bool driveDynamic);

    // Before and after the deletion pass; folder = the folder being cleaned.
    // passRan: a pass of this run has already run.
    void writeDeletionHeader(bool passRan, const QByteArray &folder);
    void writeDeletionClosing();
    // Before the first sync pass.
    void writeSyncOpening(bool passRan);
    void writePassHeaderLeftToRight(const QByteArray &leftFolder, const QByteArray &rightFolder);
    void writePassHeaderRightToLeft(bool passRan, const QByteArray &leftFolder,
                                    const QByteArray &rightFolder);
    // After each sync pass; statistics of the run so far.
    void writeSyncPassClosing(const RunStatistics &statistics);

    // After the passes. startRunMode: RunMode as the run started (1 normal, 2 manual);
    // state.RunMode is the current one (0 after a stop). now: the end of the run.
    void writeSummary(const SyncOptions &options, const RunStatistics &statistics,
                      const RunState &state, int startRunMode, const QDateTime &now);

    // The lines written when the user switches the protocol off (on) during a run.
    void writeProtocolSwitchedOff();
    void writeProtocolSwitchedOn();

    static QString dashSeparator();  // 41 "-"
    static QString equalsSeparator(); // 41 "="

private:
    void writeOnOff(const QString &indent, OptionCaptions::Control control, bool on);
    void writeAttributeLine(const int (&boxes)[5], bool allLevels, OptionCaptions::Control allBox);
    void writeFilterLine(QChar sign, const QString &text, bool on, bool allLevels,
                         OptionCaptions::Control allBox);

    Protocol &m_protocol;
    ProtocolSwitch m_switch;
    QLocale m_locale;
};
