#pragma once

#include "guipart.h"

#include <QString>

#include <memory>

// Loads the window part from the library folder beside the program's own folder
// (the same layout in the build tree and when installed) and opens it.
class GuiLoader
{
public:
    // Null, with `error` set, when the library cannot be loaded.
    static std::unique_ptr<GuiPart> open(int &argc, char **argv, QString &error);

    // Where the library is looked for.
    static QString libraryPath();
};
