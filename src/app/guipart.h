#pragma once

#include "batchrunicon.h"

#include <functional>
#include <memory>

// The part of the program that needs a display: the widget application, the main
// window and the batch tray icon. It is the shared library libordovix-gui.so, loaded
// by GuiLoader only when a display may be there, so that a batch run from cron or
// ssh maps no widget, graphics or multimedia library.
class GuiPart
{
public:
    virtual ~GuiPart() = default;
    // An icon where the desktop has a notification area; none otherwise.
    virtual std::unique_ptr<BatchRunIcon> createTrayIcon(std::function<void()> stopRun) = 0;
    // The main window (InteractiveStart::run); the exit code.
    virtual int runInteractive() = 0;
};

// The library's one entry: creates the widget application (it keeps `argc` and
// `argv`) and the part. The caller owns the result.
extern "C" {
using OrdovixGuiOpen = GuiPart *(*)(int *argc, char **argv);
}
#define ORDOVIX_GUI_ENTRY "ordovix_gui_open"
