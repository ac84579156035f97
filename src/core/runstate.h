#pragma once

#include "syncdirection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Where a run stands. Paths are raw file-name bytes (see FileSystem).
struct RunState
{
    enum Mode : int { Idle = 0, Normal = 1, Manual = 2 };
    enum PhaseKind : int { SyncLeftToRight = 0, SyncRightToLeft = 1, DeleteRight = 2, DeleteLeft = 3 };

    bool BatchMode = false;
    int RunMode = Idle;
    int Phase = SyncLeftToRight;
    qint32 CopyCancel = 0;
    QDateTime StartTime;
    std::optional<SyncDirection> RunButton; // the button that started the run, if any
    QString RunButtonHint;
    bool Deleting = false;
    bool ProtocolInterrupted = false;
    bool SourceIsFat = false;
    bool TargetIsFat = false;
    QByteArray CurrentFile;
    QString SettingsFileName;    // for display
    QByteArray BatchProtocolFile; // as the command line gave it
};
