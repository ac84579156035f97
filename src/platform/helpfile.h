#pragma once

#include <QString>

// Where the program's help (one HTML file) is. Help is opened as a local file with
// the desktop's default handler; when no file is found, help does nothing.
class HelpFile
{
public:
    // The help for the program at `executablePath`, the first that exists of:
    // the program path with ".html" in place of its extension (added when it has
    // none), then, for a program in a "bin" folder, "share/doc/ordovix/ordovix.html"
    // beside that folder. Empty when neither exists.
    static QString locate(const QString &executablePath);
    // The same for the running program.
    static QString locate();
};
