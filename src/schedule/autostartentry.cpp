/*
 * Manages the desktop entry that starts the program with --watch at login. path() places it under
 * the generic config location's autostart folder. text() builds the entry from a program path
 * given as bytes, and gives nothing when the path is not valid UTF-8 or holds a control character.
 * install() writes the entry in one go through QSaveFile, and remove() deletes it.
 */
#include "autostartentry.h"

#include "messagetable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

QString AutostartEntry::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/ordovix-watch.desktop"_s;
}

bool AutostartEntry::isInstalled()
{
    return QFileInfo::exists(path());
}

std::optional<QByteArray> AutostartEntry::text(const QByteArray &program)
{
    // The decoder is stateless and hasError catches bytes that are not valid UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString quoted = decoder.decode(program);
    if (decoder.hasError())
        return std::nullopt;
    for (const QChar c : quoted) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    // Exec= quoting: '"', '`', '$' and '\' get a backslash inside the quotes, then
    // the value's own escape doubles every backslash; "%" is a field code.
    quoted.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s).replace(u'`', u"\\`"_s).replace(u'$', u"\\$"_s);
    // Example: a\b becomes a\\b after the first pass and a\\\\b after the second, and 50% becomes
    // 50%%.
    quoted.replace(u'\\', u"\\\\"_s).replace(u'%', u"%%"_s);
    return (u"[Desktop Entry]\n"
            u"Type=Application\n"
            u"Name=Ordovix Laufwerksüberwachung\n"
            u"Comment=Startet Aufträge, sobald ihr Laufwerk angeschlossen wird\n"
            u"Exec=\""_s + quoted + u"\" --watch\n"
            u"Icon=ordovix\n"
            u"Terminal=false\n"
            u"NoDisplay=true\n"
            u"X-GNOME-Autostart-enabled=true\n"_s).toUtf8();
}

bool AutostartEntry::install(const QByteArray &program, QString *error)
{
    const auto content = text(program);
    if (!content) {
        if (error)
            *error = MessageTable::format(1212, {QString::fromUtf8(program)});
        return false;
    }
    // mkpath's result is not checked; a missing folder shows up as an open failure below.
    QDir().mkpath(QFileInfo(path()).path());
    QSaveFile file(path());
    if (file.open(QIODevice::WriteOnly) && file.write(*content) == content->size() && file.commit())
        return true;
    if (error)
        *error = MessageTable::format(1216, {path(), file.errorString()});
    return false;
}

bool AutostartEntry::remove()
{
    // Returns true when the file is already absent.
    return !QFileInfo::exists(path()) || QFile::remove(path());
}
