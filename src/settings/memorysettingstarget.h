/*
 * Implements every SettingsTarget call by storing into plain members, so a value given to a setter
 * comes back unchanged from the matching getter and nothing is ever shown on screen. Notices,
 * warnings and file errors are appended to lists in call order, and runEnablingRules only counts
 * its calls, so a caller can check afterwards what a load or save asked for. The missing-folder,
 * caption and batch protocol getters carry no override and exist for inspection;
 * setBatchProtocolFile chooses where a batch protocol would be saved.
 */
#pragma once

#include "protocol.h"
#include "settingstarget.h"
#include "syncoptions.h"

#include <QList>
#include <QStringList>

// A settings target without a window: batch mode runs on it, tests inspect it.
// Notices and messages are only recorded.
class MemorySettingsTarget : public SettingsTarget
{
public:
    // One recorded postDeferredNotice call; the defaulted equality lets a whole notices() list be
    // compared with an expected list.
    struct Notice
    {
        int messageId = 0;
        NoticeType type = NoticeType::Warning;
        bool operator==(const Notice &) const = default;
    };

    const SyncOptions &options() const override { return m_options; }
    void setOptions(const SyncOptions &options) override { m_options = options; }

    QByteArray leftFolder() const override { return m_left; }
    QByteArray rightFolder() const override { return m_right; }
    void setLeftFolder(const QByteArray &path) override { m_left = path; }
    void setRightFolder(const QByteArray &path) override { m_right = path; }

    QByteArray missingLeftFolder() const { return m_missingLeft; }
    QByteArray missingRightFolder() const { return m_missingRight; }
    void setMissingLeftFolder(const QByteArray &path) override { m_missingLeft = path; }
    void setMissingRightFolder(const QByteArray &path) override { m_missingRight = path; }

    // Only counts calls, so a caller can see whether a load got as far as applying the enabling
    // rules.
    void runEnablingRules() override { ++m_enablingRulesRuns; }
    int enablingRulesRuns() const { return m_enablingRulesRuns; }

    QString settingsFileName() const override { return m_settingsFileName; }
    void setSettingsFileName(const QString &fileName) override { m_settingsFileName = fileName; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) override { m_caption = caption; }

    // Appended in call order and never shown; repeated notices are all kept.
    void postDeferredNotice(int messageId, NoticeType type) override
    {
        m_notices.append(Notice{messageId, type});
    }
    const QList<Notice> &notices() const { return m_notices; }
    void showWarning(const QString &text) override { m_warnings.append(text); }
    const QStringList &warnings() const { return m_warnings; }
    void showFileError(const QString &text) override { m_fileErrors.append(text); }
    const QStringList &fileErrors() const { return m_fileErrors; }

    Protocol &protocol() override { return m_protocol; }
    QByteArray batchProtocolFile() const override { return m_batchProtocolFile; }
    void setBatchProtocolFile(const QByteArray &path) { m_batchProtocolFile = path; }

private:
    SyncOptions m_options;
    QByteArray m_left;
    QByteArray m_right;
    QByteArray m_missingLeft;
    QByteArray m_missingRight;
    int m_enablingRulesRuns = 0;
    QString m_settingsFileName;
    QString m_caption;
    QList<Notice> m_notices;
    QStringList m_warnings;
    QStringList m_fileErrors;
    // Handed out by reference, so entries added through protocol() collect here for the life of
    // the object.
    Protocol m_protocol;
    QByteArray m_batchProtocolFile;
};
