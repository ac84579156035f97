#pragma once

#include <QString>

// What the user chose for a run. Member names are the option names used in
// settings files and preferences. Defaults are those of a fresh start.
// Tri-state attribute fields: 0 = must not be set, 1 = must be set, 2 = either way.
struct SyncOptions
{
    enum TriState : int { Unchecked = 0, Checked = 1, Grey = 2 };

    bool Files = true;
    bool Overwrite = true;
    bool Folders = true;
    bool CreateFolders = true;
    bool Selected = false;
    bool CopyAttributes = true;
    bool ResetArchive = false;
    bool OneHour = false;

    bool Delete = false;      // never stored
    bool RecycleBin = true;   // never stored
    bool StopAfterDel = false;
    bool StopAfterDelEver = false;

    int AttrFiA = Grey, AttrFiR = Grey, AttrFiH = Grey, AttrFiS = Grey, AttrFiC = Grey;
    bool AttrFiAll = false;
    int AttrFoA = Grey, AttrFoR = Grey, AttrFoH = Grey, AttrFoS = Grey, AttrFoC = Grey;
    bool AttrFoAll = false;

    QString FilterFile;
    bool FilterFileOn = false;
    bool FilterFileAll = false;
    QString FilterFolder;
    bool FilterFolderOn = false;
    bool FilterFolderAll = false;
    QString NonfilterFile;
    bool NonfilterFileOn = false;
    bool NonfilterFileAll = false;
    QString NonfilterFolder;
    bool NonfilterFolderOn = false;
    bool NonfilterFolderAll = false;

    bool Test = false;
    bool NoProtokoll = false;   // read live during a run
    bool AutoProtokoll = false;
    int LogProtokoll = 0;       // 0 none, 1..5 append to the log file; read at the end of a run
    bool AskLast = false;
    bool AskFull = false;
    int AfterSyncAction = 0;    // never stored; 0 wait ... 4 log off

    // Runs in both directions remember what both sides agreed on, so that deletions
    // are carried over and changes on both sides become conflicts.
    bool TwoWayMemory = false;
    // The safety net: replaced and (by choice) deleted target items are kept in a
    // versions folder, one subfolder per run; copies are read back and compared.
    bool KeepVersions = false;
    QString VersionsFolder;        // empty: ".Ordovix-Versionen" in each pass's target folder
    int VersionsDays = 0;          // keep run folders this many days; 0 = no limit
    int VersionsRuns = 0;          // keep the last this many run folders; 0 = no limit
    bool DeleteToVersions = false; // never stored; with Delete and KeepVersions: deleted items go there
    bool VerifyCopies = false;

    // Effective values: a dependent option only counts while the option it hangs on is set.
    bool effectiveDeleteToVersions() const { return Delete && KeepVersions && DeleteToVersions; }
    bool effectiveRecycleBin() const { return Delete && RecycleBin && !effectiveDeleteToVersions(); }
    bool effectiveStopAfterDel() const { return Delete && StopAfterDel; }
    bool effectiveStopAfterDelEver() const { return Delete && StopAfterDel && StopAfterDelEver; }
    bool effectiveResetArchive() const { return CopyAttributes && ResetArchive; }

    bool operator==(const SyncOptions &) const = default;
};
