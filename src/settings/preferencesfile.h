#pragma once

#include "preferences.h"

#include <QString>

// The per-user preferences file, ~/.config/Tarvel/Ordovix.conf (following
// XDG_CONFIG_HOME), as QSettings keeps it. QSettings reads a file whole and writes
// back every value it found, so a file above the settings files' cap, or one that is
// no regular file (a fifo would block the start), is neither read nor overwritten:
// the window starts with the defaults and says so. Writing replaces the content with
// the values Preferences knows; names no longer known are not carried on.
class PreferencesFile
{
public:
    PreferencesFile();
    explicit PreferencesFile(const QString &path);

    const QString &path() const { return m_path; }
    // Missing, a regular file of at most MaxSize bytes, or a folder (which QSettings
    // cannot use either, but without harm: writing it fails and is reported).
    bool usable() const;

    // Preferences::read on the file: the name of a value of the wrong type, empty when
    // all was well. An unusable file is not opened; `refused()` then tells.
    QString read(Preferences &preferences);
    bool refused() const { return m_refused; }

    enum class WriteResult { Written, Skipped, Failed };
    // Skipped when the file was refused at reading or is not usable now.
    WriteResult write(const Preferences &preferences);

    static constexpr qint64 MaxSize = 1024 * 1024;

private:
    QString m_path;
    bool m_refused = false;
};
