/*
 * Owns the widget application for the part's lifetime and forwards the tray icon and interactive
 * start to their classes.
 */
#include "widgetpart.h"

#include "batchtrayicon.h"
#include "interactivestart.h"

WidgetPart::WidgetPart(int &argc, char **argv) : m_app(argc, argv)
{
}

std::unique_ptr<BatchRunIcon> WidgetPart::createTrayIcon(std::function<void()> stopRun)
{
    return BatchTrayIcon::createIfAvailable(std::move(stopRun));
}

int WidgetPart::runInteractive()
{
    return InteractiveStart::run();
}
