#include "commandline.h"

#include "messagetable.h"
#include "programversion.h"

#include <QDir>

CommandLine CommandLine::parse(const QByteArrayList &arguments, const QByteArray &workingDirectory)
{
    CommandLine result;
    for (const QByteArray &argument : arguments) {
        if (argument == "--help")
            result.help = true;
        else if (argument == "--version")
            result.version = true;
    }

    if (!arguments.isEmpty()) {
        const QByteArray &first = arguments.first();
        if (first == "--schedule") {
            result.tool = Tool::Schedule;
            if (arguments.size() > 1)
                result.scheduleJob = fileValue("/S" + arguments.at(1), workingDirectory);
            for (qsizetype i = 2; i < arguments.size(); ++i)
                result.scheduleArguments << QString::fromLocal8Bit(arguments.at(i));
            return result;
        }
        if (first == "--schedules")
            result.tool = Tool::Schedules;
        else if (first == "--watch")
            result.tool = Tool::Watch;
        if (result.tool != Tool::None)
            return result;
    }

    const qsizetype count = std::min<qsizetype>(arguments.size(), MaxArguments);
    for (qsizetype i = count - 1; i >= 0; --i) {
        const QByteArray &argument = arguments.at(i);
        if (argument.size() <= 1)
            continue;
        const QByteArray upper = argument.toUpper(); // ASCII only: the value keeps its bytes
        if (upper == "/N")
            result.shutdownKind = 2;
        else if (upper == "/A")
            result.shutdownKind = 1;
        else if (upper == "/D")
            result.driveDynamic = true;
        else if (upper == "/L")
            result.direction = SyncDirection::LeftToRight;
        else if (upper == "/R")
            result.direction = SyncDirection::RightToLeft;
        else if (upper == "/W")
            result.direction = SyncDirection::LeftToRightBack;
        else if (upper.startsWith("/P") || upper.startsWith("/S"))
            (upper.at(1) == 'P' ? result.protocolFile : result.batchFile) =
                fileValue(argument.left(2 + MaxValueLength), workingDirectory);
    }
    return result;
}

// The value follows the switch directly. A value of one character, or one starting
// with ':', is taken as written; anything else becomes a clean absolute path.
QByteArray CommandLine::fileValue(const QByteArray &argument, const QByteArray &workingDirectory)
{
    const QByteArray value = argument.mid(2);
    if (value.size() <= 1 || value.startsWith(':'))
        return value;
    // Latin-1 maps every byte to one character and back, so QDir's path cleaning
    // keeps bytes that are not UTF-8 as they are.
    const QString absolute = QDir(QString::fromLatin1(workingDirectory)).absoluteFilePath(QString::fromLatin1(value));
    return QDir::cleanPath(absolute).toLatin1();
}

QString CommandLine::usageText()
{
    return MessageTable::text(1120) + MessageTable::text(1218);
}

QString CommandLine::versionText()
{
    return MessageTable::text(1000) + u' ' + ProgramVersion::fourPart() + u'\n';
}
