#pragma once

#include <QByteArray>
#include <QString>

class Protocol;
struct SyncOptions;

// The state a settings file is loaded into and saved from: the option controls, the
// two panes and the fields around them. The main window implements it directly;
// batch mode and tests use MemorySettingsTarget. Paths are raw file-name bytes.
class SettingsTarget
{
public:
    enum class NoticeType : int { Warning = 0, Error = 1 };

    virtual ~SettingsTarget() = default;

    // The options as the controls show them. The loader hands back a copy with the
    // stored options changed; the others (deletion, toolbar toggles, after-run
    // action) come back exactly as options() returned them.
    virtual const SyncOptions &options() const = 0;
    virtual void setOptions(const SyncOptions &options) = 0;

    // The folders selected in the left and right pane; empty when the selection is
    // not a file-system folder.
    virtual QByteArray leftFolder() const = 0;
    virtual QByteArray rightFolder() const = 0;
    virtual void setLeftFolder(const QByteArray &path) = 0;
    virtual void setRightFolder(const QByteArray &path) = 0;

    // What the last load found missing on either side (empty: found). Every load
    // that gets as far as the folders sets both; media monitoring reads them.
    virtual void setMissingLeftFolder(const QByteArray &path) = 0;
    virtual void setMissingRightFolder(const QByteArray &path) = 0;

    // The enabling rules of the options panel; run after every load that read the
    // file, whether it succeeded or not.
    virtual void runEnablingRules() = 0;

    // The file loaded or saved last. Setting a non-empty name enables saving.
    virtual QString settingsFileName() const = 0;
    virtual void setSettingsFileName(const QString &fileName) = 0;
    virtual void setCaption(const QString &caption) = 0;

    // A load error or the missing-folder warning. It must not be shown while the
    // loader runs: the window queues it and shows it once control is back in the
    // event loop (a modal dialog with the message text and one OK button).
    virtual void postDeferredNotice(int messageId, NoticeType type) = 0;
    // A message box shown at once (warning icon, program name as caption, OK).
    virtual void showWarning(const QString &text) = 0;
    // A file that cannot be created, shown by the application's error display. In
    // batch mode it ends the batch run without the after-run shutdown.
    virtual void showFileError(const QString &text) = 0;

    // Batch mode: load errors become lines of this protocol, which is then saved
    // to batchProtocolFile() when that is not empty (a path in bytes, as the
    // command line gave it).
    virtual Protocol &protocol() = 0;
    virtual QByteArray batchProtocolFile() const = 0;
};
