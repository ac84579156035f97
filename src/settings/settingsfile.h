#pragma once

#include "settingstarget.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

class FileSystem;
class LenientXmlDocument;
struct SyncOptions;

// Loading and saving settings files (.syn): the two folders and every option the
// user may keep, as a small XML document whose bytes are fixed so that files move
// between installations unchanged. The target is the window, or a
// MemorySettingsTarget in batch mode and tests; the file system is the seam for
// folder checks and mount points.
class SettingsFile
{
public:
    // Message numbers used here.
    enum Message : int {
        ProductName = 1000,     // also the name of the root element
        FormatError = 1033,
        MissingFolders = 1045,
        UnknownVersion = 1046,
        FileNotFound = 1054,
    };
    static constexpr int WrittenVersion = 102;
    static constexpr int OldestVersion = 100;
    // Larger files are not settings files (a real one has about 1.5 KB plus its
    // paths and filters); they are refused with the format error rather than read.
    static constexpr qint64 MaximumFileSize = 1024 * 1024;

    SettingsFile(SettingsTarget &target, FileSystem &fileSystem);

    // Loads FileName into the target; true on success.
    // BatchMode: errors go into the target's protocol (saved to its batch protocol
    // file when one is set) instead of being shown, a missing folder fails the load
    // before any option is applied, and `Selected` is not read (it is off).
    // Silent: nothing is shown at all (reload by media monitoring).
    // DriveDynamic: stored folders on the volume the file was saved on are moved to
    // the volume the file is on now.
    // On failure the options applied before the faulty element keep their new
    // state; the file name and the caption stay as they were.
    bool LoadSettingsFile(const QString &FileName, bool BatchMode, bool Silent, bool DriveDynamic);
    // The same for a path in bytes, as the command line gives it (names that are not
    // UTF-8 included); the target's file name is then its displayed form.
    bool LoadSettingsFile(const QByteArray &path, bool BatchMode, bool Silent, bool DriveDynamic);

    // Writes the target's state to FileName, replacing an existing file only once
    // the new one is complete. Does nothing and returns false for an empty name.
    // When the file cannot be written, the target's file error display gets
    // "Datei <name> kann nicht erstellt werden", nothing on disk and in the target
    // changes, and the result is false.
    bool SaveSettingsFile(const QString &FileName);

    // The file's bytes for the target's current state, as saved to a file whose
    // volume is mounted at `synDrive`.
    QByteArray settingsBytes(const QByteArray &synDrive) const;

    // "Ordovix 4.6", and " - [name.syn]" with the file name without its folder.
    static QString BuildCaption(const QString &FileName);

    // The stored `path` moved from the volume mounted at `storedMount` to the one
    // mounted at `currentMount`; unchanged when it does not lie on the stored one.
    static QByteArray moveToVolume(const QByteArray &path, const QByteArray &storedMount,
                                   const QByteArray &currentMount);

    // The left and right folder the file at `path` names, whether they exist or not;
    // nothing when it is no settings file.
    static std::optional<std::pair<QByteArray, QByteArray>> storedFolders(const QByteArray &path);

private:
    // `path` is what is read, `fileName` what is shown and kept.
    bool load(const QByteArray &path, const QString &fileName, bool batchMode, bool silent, bool driveDynamic);
    int readFile(const QByteArray &path, bool batchMode, bool driveDynamic, bool &allFound,
                 bool &stopQuietly);
    void readFolders(const LenientXmlDocument &doc, int set, const QByteArray &path,
                     bool driveDynamic, bool &allFound);
    bool readOptions(const LenientXmlDocument &doc, int set, bool batchMode, SyncOptions &options) const;
    bool isFolder(const QByteArray &path);
    QByteArray driveRoot(const QByteArray &path);
    void report(int messageId, const QString &fileName, bool batchMode, bool silent);

    SettingsTarget &m_target;
    FileSystem &m_fs;
};
