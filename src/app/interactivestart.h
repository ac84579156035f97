#pragma once

// The start without a settings file to run: the main window. It takes the
// single-instance socket so that later starts bring this window to the front instead
// of starting a copy of their own. Without a display it prints the usage text.
class InteractiveStart
{
public:
    // The exit code.
    static int run();
};
