/*
 * Maps each option control to its German caption and supplies the item texts of the after-run and
 * log-file lists, so the window and the run protocol's header show the same words. File and folder
 * attribute boxes of the same letter share one caption, and all six deep boxes share "tief".
 */
#include "optioncaptions.h"

QString OptionCaptions::caption(Control control)
{
    // Every enumerator has a case, so the empty string after the switch is reached only for an int
    // cast to Control outside the enum.
    switch (control) {
    case cbSelected: return QStringLiteral("Nur in Quelle selektierte");
    case cbAttributes: return QStringLiteral("Attribute übernehmen");
    case cbResetArchive: return QStringLiteral("aber \"Archiv\" löschen");
    case cbOneHour: return QStringLiteral("1 Std tolerieren");
    case cbDelete: return QStringLiteral("Auch löschen!");
    case cbPaperbin: return QStringLiteral("aber in Papierkorb");
    case cbStopAfterDel: return QStringLiteral("Pause nach Löschen");
    case cbStopAfterDelEver: return QStringLiteral("immer");
    case cbFiles: return QStringLiteral("Fehlende Dateien");
    case cbOverwrite: return QStringLiteral("Ältere Dateien");
    case cbFolders: return QStringLiteral("Unterordner");
    case cbFolderCreate: return QStringLiteral("Unterordner anlegen");
    case cbFileAttrA:
    case cbFolderAttrA: return QStringLiteral("A");
    case cbFileAttrR:
    case cbFolderAttrR: return QStringLiteral("R");
    case cbFileAttrH:
    case cbFolderAttrH: return QStringLiteral("H");
    case cbFileAttrS:
    case cbFolderAttrS: return QStringLiteral("S");
    case cbFileAttrC:
    case cbFolderAttrC: return QStringLiteral("C");
    case cbAllFiAttr:
    case cbAllFoAttr:
    case cbAll1:
    case cbAll2:
    case cbAll3:
    case cbAll4: return QStringLiteral("tief");
    case ebFilterFile: return QStringLiteral("Nur Dateien:");
    case ebFilterFolder: return QStringLiteral("Nur Ordner:");
    case ebNonfilterFile: return QStringLiteral("Dateien nicht:");
    case ebNonfilterFolder: return QStringLiteral("Ordner nicht:");
    case lblAfterSync: return QStringLiteral("dann:");
    }
    return {};
}

QStringList OptionCaptions::afterSyncItems()
{
    // The order is the index stored in AfterSyncAction: index 0 waits, index 4 logs the user off.
    return {QStringLiteral("abwarten"), QStringLiteral("Progr. beenden"),
            QStringLiteral("PC ausschalten"), QStringLiteral("PC Neustart"),
            QStringLiteral("User abmelden")};
}

QStringList OptionCaptions::logProtocolItems()
{
    // Index 0 writes no log file; indexes 1 to 5 match the LogProtokoll values that append to it,
    // each with a longer auto-reset period.
    return {QStringLiteral("Speichern in Datei aus"),
            QStringLiteral("Ein, Auto-Reset nach 30 Tagen"),
            QStringLiteral("Ein, Auto-Reset nach 90 Tagen"),
            QStringLiteral("Ein, Auto-Reset nach 180 Tagen"),
            QStringLiteral("Ein, Auto-Reset nach 270 Tagen"),
            QStringLiteral("Ein, Auto-Reset nach 360 Tagen")};
}
