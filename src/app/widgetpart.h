#pragma once

#include "guipart.h"

#include <QApplication>

// The window part as the library builds it: the widget application with the tray
// icon and the main window on it.
class WidgetPart : public GuiPart
{
public:
    WidgetPart(int &argc, char **argv);
    std::unique_ptr<BatchRunIcon> createTrayIcon(std::function<void()> stopRun) override;
    int runInteractive() override;

private:
    QApplication m_app;
};
