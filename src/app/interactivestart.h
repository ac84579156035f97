#pragma once

// The start without a settings file to run. It takes the single-instance socket so
// that later starts come here instead of starting a copy of their own.
//
// Until the main window exists this start prints the usage text and ends. With the
// environment variable ORDOVIX_KEEP_RUNNING set it stays in the event loop instead
// (until it is terminated), so that the single-instance rule can be tried out.
class InteractiveStart
{
public:
    // The exit code.
    static int run();
};
