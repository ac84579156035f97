#include "preferencesfile.h"

#include "messagetable.h"
#include "settingsfile.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

static_assert(PreferencesFile::MaxSize == SettingsFile::MaximumFileSize, "one cap for both kinds of file");

PreferencesFile::PreferencesFile()
    // Where QSettings(organisation, application) puts it on this platform.
    : PreferencesFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Tarvel/"_s
                      + MessageTable::text(1000) + u".conf"_s)
{
}

PreferencesFile::PreferencesFile(const QString &path) : m_path(path) {}

bool PreferencesFile::usable() const
{
    // Links followed, as QSettings opens the file. A fifo or device is never opened
    // (a fifo would block); a folder in its place QSettings only fails to read and to
    // write, which the window reports at close.
    const QFileInfo info(m_path);
    return !info.exists() || info.isDir() || (info.isFile() && info.size() <= MaxSize);
}

QString PreferencesFile::read(Preferences &preferences)
{
    m_refused = !usable();
    if (m_refused)
        return {};
    QSettings settings(m_path, QSettings::NativeFormat);
    return preferences.read(settings);
}

PreferencesFile::WriteResult PreferencesFile::write(const Preferences &preferences)
{
    if (m_refused || !usable())
        return WriteResult::Skipped;
    QSettings settings(m_path, QSettings::NativeFormat);
    settings.clear();
    preferences.write(settings);
    settings.sync();
    return settings.status() == QSettings::AccessError ? WriteResult::Failed : WriteResult::Written;
}
