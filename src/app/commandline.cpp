#include "commandline.h"

#include "messagetable.h"

#include <QDir>

using namespace Qt::StringLiterals;

CommandLine CommandLine::parse(const QStringList &arguments, const QString &workingDirectory)
{
    CommandLine result;
    for (const QString &argument : arguments) {
        if (argument == "--help"_L1)
            result.help = true;
        else if (argument == "--version"_L1)
            result.version = true;
    }

    const qsizetype count = std::min<qsizetype>(arguments.size(), MaxArguments);
    for (qsizetype i = count - 1; i >= 0; --i) {
        const QString &argument = arguments.at(i);
        if (argument.size() <= 1)
            continue;
        const QString upper = argument.toUpper();
        if (upper == "/N"_L1)
            result.shutdownKind = 2;
        else if (upper == "/A"_L1)
            result.shutdownKind = 1;
        else if (upper == "/D"_L1)
            result.driveDynamic = true;
        else if (upper == "/L"_L1)
            result.direction = SyncDirection::LeftToRight;
        else if (upper == "/R"_L1)
            result.direction = SyncDirection::RightToLeft;
        else if (upper == "/W"_L1)
            result.direction = SyncDirection::LeftToRightBack;
        else if (upper.startsWith("/P"_L1) || upper.startsWith("/S"_L1)) {
            // A value that does not fit is ignored like any malformed argument:
            // cutting it short would name a different file.
            if (argument.size() - 2 > MaxValueLength)
                continue;
            (upper.at(1) == u'P' ? result.protocolFile : result.batchFile) =
                fileValue(argument, workingDirectory);
        }
    }
    return result;
}

// The value follows the switch directly. A value of one character, or one starting
// with ':', is taken as written; anything else becomes a clean absolute path.
QString CommandLine::fileValue(const QString &argument, const QString &workingDirectory)
{
    const QString value = argument.mid(2);
    if (value.size() <= 1 || value.startsWith(u':'))
        return value;
    return QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(value));
}

QString CommandLine::usageText()
{
    return MessageTable::text(1120);
}

QString CommandLine::versionText()
{
    return MessageTable::text(1000) + u' ' + QStringLiteral(ORDOVIX_VERSION) + u'\n';
}
