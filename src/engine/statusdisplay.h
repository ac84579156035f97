#pragma once

#include <QByteArray>
#include <QString>

struct RunContext;

// The status panels during a run: what each shows and how counters, the elapsed
// time and byte totals are written.
class StatusDisplay
{
public:
    explicit StatusDisplay(RunContext &context) : m_context(context) {}

    // Panel 0: the folder or file in work (full path; the window shortens it).
    void showItem(const QByteArray &path);
    // Panel 2: folders/files examined.
    void showExamined();
    // Panels 3 and 4 in the sync form (created/synced, not created/failed).
    void showSyncCounters();
    // Panels 3 and 4 in the deletion form.
    void showDeletionCounters();
    // Panel 5: elapsed time + " / " + bytes + " Bytes" (deleted bytes while deleting).
    void showElapsedAndBytes(double bytes);
    void showFileProgress(int percent);

    // "7/12": counts joined by "/".
    static QString pair(qint32 first, qint32 second);
    QString elapsedText() const;
    static QString bytesText(double bytes);

private:
    RunContext &m_context;
};
