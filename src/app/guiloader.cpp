#include "guiloader.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

using namespace Qt::StringLiterals;

QString GuiLoader::libraryPath()
{
    // No application object exists yet (the window part makes its own), so the
    // program's folder comes from the kernel's link to the running executable.
    const QString program = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    // Never relative to the working folder: no library is loaded from wherever the
    // program was started.
    if (!program.startsWith(u'/'))
        return {};
    return QDir::cleanPath(QFileInfo(program).absolutePath() + u'/' + QStringLiteral(ORDOVIX_GUI_RELATIVE_PATH));
}

std::unique_ptr<GuiPart> GuiLoader::open(int &argc, char **argv, QString &error)
{
    const QString path = libraryPath();
    if (path.isEmpty()) {
        error = u"cannot read /proc/self/exe"_s;
        return nullptr;
    }
    // Never unloaded: the application object and its plugins live in it until the end.
    QLibrary library(path);
    const auto entry = reinterpret_cast<OrdovixGuiOpen>(library.resolve(ORDOVIX_GUI_ENTRY));
    if (!entry) {
        error = library.errorString();
        return nullptr;
    }
    return std::unique_ptr<GuiPart>(entry(&argc, argv));
}
