#pragma once

// Whether every batch run with a display ends with a desktop notification, not only
// those a timer or an attached disk started. Off by default; kept beside the watched
// jobs.
class NoticeChoice
{
public:
    static bool everyBatchRun();
    static bool setEveryBatchRun(bool on);
};
