#pragma once

#include <QString>
#include <QStringList>

// Captions of the option controls. The run protocol's header prints them and the
// window shows them, so both read them from here.
class OptionCaptions
{
public:
    enum Control {
        cbSelected,
        cbAttributes,
        cbResetArchive,
        cbOneHour,
        cbDelete,
        cbPaperbin,
        cbStopAfterDel,
        cbStopAfterDelEver,
        cbFiles,
        cbOverwrite,
        cbFolders,
        cbFolderCreate,
        cbFileAttrA, cbFileAttrR, cbFileAttrH, cbFileAttrS, cbFileAttrC,
        cbAllFiAttr,
        cbFolderAttrA, cbFolderAttrR, cbFolderAttrH, cbFolderAttrS, cbFolderAttrC,
        cbAllFoAttr,
        ebFilterFile,      // the label of the edit box
        ebFilterFolder,
        ebNonfilterFile,
        ebNonfilterFolder,
        cbAll1, cbAll2, cbAll3, cbAll4,
        lblAfterSync,
    };

    static QString caption(Control control);

    // Items of the after-run list cbAfterSync, by index (AfterSyncAction).
    static QStringList afterSyncItems();
    // Items of the log-file list LstLogProt, by index (LogProtokoll).
    static QStringList logProtocolItems();
};
