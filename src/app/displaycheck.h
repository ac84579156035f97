#pragma once

// Decides before the application object exists whether a display may be used.
// Batch mode must also run from cron or over ssh without any display, where
// creating a widget application would abort the process.
class DisplayCheck
{
public:
    // True when a display may be there (an X or Wayland display is named, or a
    // platform is chosen explicitly). Then the platform list gets "offscreen" as
    // its last choice, so an unreachable display degrades instead of aborting.
    static bool prepare();
};
