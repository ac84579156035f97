/*
 * Maps numeric message ids to the program's fixed German texts and fills their %s placeholders.
 * text is a switch that returns one literal per id and an empty string for any id not listed.
 * format takes that text and substitutes its arguments from left to right. Callers pass bare ids
 * such as 1160 or 1214, so changing which text an id returns changes every place that asks for it.
 */
#include "messagetable.h"

using namespace Qt::StringLiterals;

// A switch over literal texts: no lookup structure to build, and each text is a
// static string, so asking for one per protocol line costs no allocation.
QString MessageTable::text(int id)
{
    // Case order is free in a switch, and here it is not numeric (1119 follows 1124, 1150 follows
    // 1223, 1120 comes last); a duplicate label would not compile, so a new id must be unique
    // across the whole list.
    switch (id) {
    // The program name; main also sets it as the application name, and versionText puts it before
    // the version.
    case 1000: return u"Ordovix"_s;
    case 1001: return u"Abgebrochen"_s;
    case 1002: return u"Bricht die laufende Synchronisation ab\n(wie auch die Taste ESC)."_s;
    // Starts with a comma and a space, so it reads correctly only when appended to a preceding
    // text.
    case 1003: return u", Ergebnis s. Protokoll"_s;
    case 1004: return u"Fertig"_s;
    case 1005: return u"Sie haben als Quellverzeichnis ein ganzes Laufwerk ausgewählt!\nSoll die Synchonisation wirklich durchgeführt werden?"_s;
    case 1013: return u"Ordovix - Hidden Image Form"_s;
    case 1014: return u"Die laufende Synchronisation wirklich abbrechen?"_s;
    case 1015: return u"in"_s;
    case 1016: return u"Ergebnis der Synchronisation:"_s;
    case 1017: return u"Fehler bei: "_s;
    // Padded to the 12 characters of 1017, so the two prefixes line up when printed one under the
    // other.
    case 1018: return u"Ok bei    : "_s;
    // Begins with a space, as do the neighbouring fragments, so a number placed before it stays
    // separated from the text.
    case 1019: return u" Ordner / Dateien insgesamt gem. Filterbedingungen untersucht,"_s;
    case 1020: return u" Dateien nicht synchronisiert, weil ein Fehler auftrat."_s;
    case 1021: return u" Dateien erfolgreich synchronisiert"_s;
    case 1022: return u"Zieldatenträger voll, Synchronisationsvorgang abgebrochen!"_s;
    // Erzeuge, Aktualisiere, Lösche, Behalte and Konflikt (1024, 1025, 1059, 1170, 1192) are each
    // 13 characters wide, so text after any of them starts in the same column.
    case 1024: return u"Erzeuge      "_s;
    case 1025: return u"Aktualisiere "_s;
    case 1026: return u"Ergebnis des Testlaufes:"_s;
    case 1027: return u"Ablauf"_s;
    case 1028: return u" Dateien/Ordner wären bearbeitet worden."_s;
    // 1029 to 1031 end in a colon and a space, ready for a time or a path to follow directly.
    case 1029: return u"Start: "_s;
    case 1030: return u"Quelle: "_s;
    case 1031: return u"Ziel: "_s;
    case 1032: return u"Gewähltes Quell- und Zielverzeichnis sind identisch!\nDie Synchronisation ist wird daher abgebrochen."_s;
    case 1033: return u"Fehler beim Laden!\nFormat und/oder Inhalt der angegebenen Datei entsprechen nicht dem erwarteten Format.\nLaden abgebrochen."_s;
    // Ends with a space so the settings file name can be appended directly.
    case 1034: return u"Batchmode gestartet mit Steuerdatei: "_s;
    case 1035: return u"Ende: "_s;
    // 1036 and 1042 are the on and off suffixes, each with its own leading space and equals sign.
    case 1036: return u" = an"_s;
    case 1037: return u"Quell- und Zielverzeichnis waren unter Berücksichtigung der gesetzten Filter identisch!"_s;
    case 1038: return u" fehlende Ordner neu erzeugt,"_s;
    case 1039: return u"Attribut-"_s;
    case 1040: return u"Optionen:"_s;
    case 1041: return u"Filter: "_s;
    case 1042: return u" = aus"_s;
    case 1043: return u"Dauer: "_s;
    case 1044: return u"Ergebnis der manuellen Synchronisation:"_s;
    case 1045: return u"Eines oder beide der in der SYN-Datei vermerkten Verzeichnisse konnten nicht mehr gefunden werden!"_s;
    case 1046: return u"Fehler beim Laden!\nVersion der angegebenen Datei ist unbekannt.\nLaden abgebrochen."_s;
    case 1047: return u"An Ziel existiert bereits eine Datei mit diesem Namen"_s;
    case 1048: return u"Am Ziel existiert bereits ein Ordner mit diesem Namen"_s;
    case 1049: return u" Ordner nicht angelegt, weil ein Fehler auftrat oder das Anlegen nichtexistenter Ordner ausgeschaltet war."_s;
    case 1050: return u"(mit Laufwerksdynamisierung /D)"_s;
    case 1051: return u"Protokollerstellung wirklich ausschalten?"_s;
    case 1052: return u" Bytes kopiert."_s;
    case 1053: return u" Bytes wären zu kopieren."_s;
    // Its one %s sits between single quotes on a line of its own; format fills it with the file
    // name.
    case 1054: return u"Fehler:\nDie Datei\n'%s'\nkonnte nicht (mehr) gefunden werden!"_s;
    case 1055: return u"Attribute"_s;
    case 1056: return u"Verzicht auf Anlegen von: "_s;
    case 1057: return u"Ordovix im Batchbetrieb.\nAbbruch durch Anklicken!"_s;
    case 1058: return u"Achtung, Sie haben das Löschen von Ordnern und Dateien ohne Papierkorb eingeschaltet!\nDies birgt ein hohes Risiko des ungewollten Datenverlustes!\n\nVon Seiten des Programmherstellers wird keinerlei Haftung oder Ersatz bei Datenverlusten geleistet!"_s;
    case 1059: return u"Lösche       "_s;
    case 1060: return u"Lösche in: "_s;
    case 1061: return u" Ordner (evtl. mit Dateien darin) gelöscht,"_s;
    case 1062: return u" Ordner (und evtl. Dateien darin) nicht gelöscht, weil ein Fehler auftrat,"_s;
    case 1063: return u"Dateioptionen:"_s;
    case 1064: return u"Ordneroptionen:"_s;
    case 1065: return u"-keine-"_s;
    case 1066: return u"Synchronisiere:"_s;
    case 1068: return u" Dateien gelöscht,"_s;
    case 1069: return u" Dateien nicht gelöscht, weil ein Fehler auftrat,"_s;
    case 1070: return u"Löschvorgang beendet.\nJetzt mit der eigentlichen Synchronisation fortfahren?"_s;
    case 1071: return u"Protokollführung während laufender Synchronisation abgeschaltet!"_s;
    case 1072: return u"Protokollführung während laufender Synchronisation eingeschaltet!"_s;
    case 1073: return u"Achtung: Protokoll ist unvollständig, da es zwischendurch abgeschaltet war!"_s;
    case 1074: return u" Bytes"_s;
    case 1075: return u" Bytes wären zu löschen."_s;
    case 1076: return u" Bytes gelöscht."_s;
    case 1077: return u"Mehr..."_s;
    case 1078: return u"Weniger..."_s;
    case 1079: return u"Unterste Verzeichnisebene von Quelle und Ziel stimmen nicht überein!\nSoll die Synchonisation trotzdem durchgeführt werden?"_s;
    case 1080: return u"Pfad von Quelle und Ziel (das Laufwerk ungeachtet) stimmen nicht überein!\nSoll die Synchonisation trotzdem durchgeführt werden?"_s;
    case 1081: return u" erzeugt, "_s;
    case 1082: return u" kopiert)"_s;
    case 1083: return u"Protokollierung war ausgeschaltet!"_s;
    // The maker's web addresses are placeholders; ORDOVIX_UPDATE_URL overrides them.
    case 1100: return u"https://www.tarvel.example/ordovix/"_s;
    case 1101: return u"vadovuziror.av"_s;
    case 1102: return u"Sie sind im Begriff, im Internet auf Vorhandensein einer neuen Version zu prüfen.\nDabei werden keinerlei Daten ins Internet übertragen!\nFortfahren?"_s;
    case 1103: return u"Prüfung auf Updates im Internet ist fehlgeschlagen oder wurde abgebrochen.\nEvtl. besteht gar keine Verbindung zum Internet."_s;
    case 1104: return u"Im Internet ist keine neuere Version verfügbar."_s;
    case 1105: return u"https://www.tarvel.example/ordovix/ordovix-setup.tar.gz"_s;
    // Saving a file (protocol, settings) failed.
    case 1108: return u"Datei %s kann nicht erstellt werden"_s;
    // A fifo, socket or device in a source folder: never opened, passed over.
    case 1109: return u"Keine reguläre Datei (Pipe, Socket oder Gerät)"_s;
    // Reasons why the mirror deletion leaves an item alone.
    case 1110: return u"Quellordner nicht gefunden: %s"_s;
    // Unlike 1110 and 1114, these reasons take no argument, so text() suffices and format is not
    // needed.
    case 1111: return u"Ist der Quellordner oder enthält ihn"_s;
    case 1112: return u"Liegt nicht im Zielordner"_s;
    // A run whose source or target folder is missing (a folder without a path, an
    // unmounted volume): it would otherwise write outside the chosen tree.
    case 1113: return u"Gewähltes Quell- oder Zielverzeichnis ist nicht vorhanden!\nDie Synchronisation wird daher abgebrochen."_s;
    // More reasons why the mirror deletion leaves an item alone: a look-up in the
    // source failed otherwise than "not there" (the pass ends), a mount point.
    case 1114: return u"Quelle nicht lesbar: %s: %s. Löschvorgang beendet"_s;
    case 1115: return u"Ist ein Einhängepunkt"_s;
    case 1116: return u"Enthält einen Einhängepunkt"_s;
    // Printing failed where no file names the cause (a printer refused the job).
    case 1117: return u"Das Protokoll konnte nicht gedruckt werden."_s;
    // A batch protocol file (/P) that is the settings file (/S) itself: not written.
    case 1118: return u"Die Protokolldatei %s ist die Steuerdatei selbst; das Protokoll wird nicht gespeichert."_s;
    // The About dialog: the maker, the licence and the maker's web site.
    case 1121: return u"Ein Programm von Tarvel zum Abgleichen zweier Ordner."_s;
    case 1122: return u"Freie Software unter der GNU General Public License ab Version 3."_s;
    case 1123: return u"https://www.tarvel.example/ordovix/"_s;
    // Hint of the download dialog's button: the address it opens.
    case 1124: return u"Öffnet im Webbrowser:\n%s"_s;
    // Preferences: a stored value of the wrong type (its name), a file that cannot be
    // written (its path).
    case 1119: return u"Ungültiger Datentyp für '%s'"_s;
    case 1125: return u"Konnte Daten für '%s' nicht setzen"_s;
    // Texts of this port: file operations in the panes.
    case 1130: return u"\"%s\" existiert bereits.\n\nVorhanden: %s Bytes, %s\nNeu: %s Bytes, %s\n\nErsetzen?"_s;
    case 1131: return u"Folgendes konnte nicht ausgeführt werden:"_s;
    case 1132: return u"Ein Ordner kann nicht in sich selbst oder einen seiner Unterordner kopiert oder verschoben werden"_s;
    case 1133: return u"Eine Datei und ein Ordner können einander nicht ersetzen"_s;
    case 1134: return u"Übergangen: weder Datei noch Ordner noch Verknüpfung"_s;
    case 1135: return u"Kopiere ..."_s;
    case 1136: return u"Verschiebe ..."_s;
    // 1137 and 1138 take the count through their one %s as text, since format accepts only
    // strings.
    case 1137: return u"%s markierte Einträge in den Papierkorb verschieben?"_s;
    case 1138: return u"%s markierte Einträge endgültig löschen?"_s;
    case 1139: return u"Während einer Synchronisation sind keine Dateioperationen möglich."_s;
    // Moving and copying in the panes: an item moved into its own folder, items that
    // stayed in the source of a move, and the part of a name that copying into its own
    // folder puts before the extension.
    case 1140: return u"Liegt bereits in diesem Ordner; an dieselbe Stelle verschoben ändert sich nichts"_s;
    case 1141: return u"Erst während des Verschiebens hinzugekommen; in der Quelle geblieben"_s;
    case 1142: return u"Während des Verschiebens geändert; in der Quelle geblieben, die Kopie am Ziel ebenfalls"_s;
    // 1143 is the plain suffix; 1144 puts a value inside the same parentheses through its %s.
    case 1143: return u" (Kopie)"_s;
    case 1144: return u" (Kopie %s)"_s;
    // The end of a long list of items not carried out; all of them are in the details.
    case 1145: return u"... und %s weitere (vollständig unter den Details)"_s;
    // ShowWatch fills in the seconds and one of 1161 to 1163 as the reason, which is why those
    // three start in lower case and have no full stop of their own.
    case 1160: return u"Das Hauptfenster ist nach %s s noch nicht zu sehen: %s."_s;
    case 1161: return u"es gibt keinen Bildschirm"_s;
    case 1162: return u"es ist verborgen oder minimiert"_s;
    // Its %s is the platform name, with the X display appended on xcb.
    case 1163: return u"die Anzeige %s hat es nicht sichtbar gemacht (läuft ein Fenstermanager?)"_s;
    case 1190: return u"Löschungen und Konflikte erkennen"_s;
    case 1191: return u"Nur beim Abgleich in beide Richtungen: Ordovix merkt sich nach jedem\nfehlerfreien Lauf den gemeinsamen Stand beider Seiten. Was seither auf\neiner Seite gelöscht wurde, wird auf der anderen in den Papierkorb verschoben;\nwas auf beiden Seiten geändert wurde, bleibt in beiden Fassungen erhalten."_s;
    case 1192: return u"Konflikt     "_s;
    case 1193: return u"Konflikt links"_s;
    case 1194: return u"Konflikt rechts"_s;
    case 1195: return u"Abgleich mit dem letzten gemeinsamen Stand von: "_s;
    // Three %s in order: how many entries are missing, how many were known, then the list of
    // examples after a blank line.
    case 1196: return u"Seit dem letzten Abgleich fehlen auf einer Seite %s von %s bekannten Einträgen.\nSie würden auch auf der anderen Seite gelöscht (in den Papierkorb), darunter:\n\n%s\nIst vielleicht ein Datenträger leer eingehängt oder ein Ordner umbenannt?\nSollen diese Einträge wirklich gelöscht werden?"_s;
    // The refusal counterpart of 1196, with the same first two arguments and no question.
    case 1197: return u"Es wird nichts gelöscht: seit dem letzten Abgleich fehlen auf einer Seite %s von %s bekannten Einträgen."_s;
    case 1198: return u" Konflikte, beide Fassungen behalten,"_s;
    // 1199 and 1200 each take one %s, the reason the stored state could not be saved or read.
    case 1199: return u"Der Stand für den nächsten Abgleich konnte nicht gespeichert werden: %s"_s;
    case 1200: return u"Der gespeicherte Stand ist nicht lesbar (%s); abgeglichen wird wie beim ersten Lauf."_s;
    // Texts of this port: schedules, the run on attaching a disk, notifications.
    case 1210: return u"Kopiert: %s, fehlgeschlagen: %s"_s;
    case 1211: return u"Die Steuerdatei %s wurde nicht gefunden."_s;
    // The adjacent literals join into one before the _s suffix applies, so 1212, 1213, 1214 and
    // the longer texts below are single strings.
    case 1212: return u"Der Pfad %s kann nicht in einen Zeitplan geschrieben werden: er ist kein gültiges UTF-8 "
                      u"oder enthält Steuerzeichen. Bitte die Datei oder den Ordner umbenennen."_s;
    // Ends with a colon: ScheduleCommand prints the cron line, or the reason it could not be
    // built, on the next line.
    case 1213: return u"Hier läuft kein systemd-Benutzerdienst (systemctl --user), daher kann kein Zeitplan "
                      u"eingerichtet werden. Diese Zeile in der crontab (crontab -e) startet den Auftrag ebenso:"_s;
    // The %s is the parser's reason; ScheduleCommand passes an empty string when the job itself is
    // missing, leaving the label followed directly by the line of allowed forms.
    case 1214: return u"Ungültige Zeitangabe: %s\nErlaubt sind: off, hourly, daily HH:MM, "
                      u"weekly Mo,Di,Mi,Do,Fr,Sa,So HH:MM"_s;
    // The first %s completes the systemctl --user command, and the second gives the failure.
    case 1215: return u"systemctl --user %s ist fehlgeschlagen: %s"_s;
    case 1216: return u"Die Unit-Datei %s kann nicht geschrieben werden: %s"_s;
    // Printed by --schedules when the store lists no entries, with exit code 0.
    case 1217: return u"Keine Zeitpläne eingerichtet."_s;
    // CommandLine::usageText appends this to 1120; its leading \n after 1120's final newline
    // leaves one blank line between them.
    case 1218: return u"\n"
                      u"Zeitpläne und Laufwerksüberwachung (ohne Fenster):\n"
                      u"  --schedule <Steuerdatei> off|hourly|daily HH:MM|weekly Mo,Do HH:MM\n"
                      u"              Auftrag mit einem systemd-Timer regelmäßig starten\n"
                      u"  --schedules alle Zeitpläne mit nächstem Lauf und letztem Ergebnis\n"
                      u"  --watch     Aufträge starten, sobald ihr Laufwerk angeschlossen wird\n"_s;
    // Two %s, the drive first and then the job, the reverse of the job-first order of 1222.
    case 1219: return u"Das Laufwerk %s ist schreibgeschützt eingehängt; der Auftrag %s wird nicht gestartet."_s;
    case 1220: return u"Das Laufwerk %s wird gerade geprüft; der Auftrag %s wird nicht gestartet."_s;
    // main passes the settings file of an unattended run whose lock is already held.
    case 1221: return u"Der Auftrag %s läuft bereits; dieser Start entfällt."_s;
    // ScheduleCommand fills in the job path and the schedule's own description.
    case 1222: return u"Zeitplan für %s: %s"_s;
    // Printed when a schedule is switched off, after the store has removed it.
    case 1223: return u"Kein Zeitplan mehr für %s."_s;
    // One %s on its own line, between the refusal and its consequence.
    case 1150: return u"Ein Papierkorb ist als Quelle oder Ziel nicht zulässig:\n%s\nDie Synchronisation wird daher abgebrochen."_s;
    case 1151: return u"Papierkorb, bleibt unberührt"_s;
    case 1152: return u"Die Einstellungen in %s werden nicht gelesen: die Datei ist größer als 1 MiB oder keine gewöhnliche Datei.\nEs gelten die Voreinstellungen; beim Beenden wird die Datei nicht überschrieben."_s;
    // Texts of this port: old versions kept, verified copies, one run per folder pair.
    case 1170: return u"Behalte      "_s;
    case 1171: return u" alte Versionen behalten"_s;
    case 1172: return u"Kopie weicht beim Zurücklesen von der Quelle ab (Prüfsumme ungleich)"_s;
    // A yes/no question; the bracket says that No means giving up.
    case 1173: return u"Ein anderer Lauf arbeitet gerade mit diesen Ordnern.\nWarten, bis er fertig ist? (Nein: aufgeben)"_s;
    case 1174: return u"Warte auf einen anderen Lauf mit diesen Ordnern ..."_s;
    // Its %s is the waiting time in seconds.
    case 1175: return u"Ein anderer Lauf arbeitet mit diesen Ordnern; nach %s Sekunden Warten aufgegeben, nichts verändert."_s;
    case 1176: return u"Alte Versionen entfernt: %s"_s;
    case 1177: return u"Alte Versionen behalten"_s;
    case 1178: return u"Kopien prüfen"_s;
    case 1179: return u"Versionsordner: %s"_s;
    // Two %s, days and then runs; the text itself says that 0 means no limit.
    case 1180: return u"Aufbewahren: %s Tage, %s Läufe (0 = unbegrenzt)"_s;
    case 1181: return u"Gelöschtes in Versionen"_s;
    // Two %s: what could not be removed, then the reason in parentheses.
    case 1182: return u"Alte Versionen nicht entfernt: %s (%s)"_s;
    // Texts of this port: the usage text of --help.
    case 1120: return u"Aufruf: ordovix [/S<Steuerdatei>] [/P<Protokolldatei>] [/D] [/L|/R|/W] [/A|/N]\n"
                      u"\n"
                      u"Ohne /S startet Ordovix mit seinem Fenster. Mit /S wird die Steuerdatei (.syn)\n"
                      u"ohne Fenster und ohne Rückfragen abgearbeitet (Batchbetrieb). Liegt eine Datei\n"
                      u"\"AutoBatch.syn\" im Ordner des Programms, wird sie bei jedem Start ohne /S so\n"
                      u"abgearbeitet; das Protokoll geht dann, wenn /P fehlt, nach \"AutoBatch.rtf\" dort.\n"
                      u"\n"
                      u"  /S<Datei>   Steuerdatei im Batchbetrieb abarbeiten\n"
                      u"  /P<Datei>   Protokoll am Ende als RTF-Datei speichern\n"
                      u"  /D          mit Laufwerksdynamisierung\n"
                      u"  /L          von links nach rechts synchronisieren (Vorgabe)\n"
                      u"  /R          von rechts nach links synchronisieren\n"
                      u"  /W          von links nach rechts und zurück synchronisieren\n"
                      u"  /A          danach den Computer ausschalten\n"
                      u"  /N          danach den Computer neu starten\n"
                      u"  --help      diese Hilfe anzeigen\n"
                      u"  --version   Programmversion anzeigen\n"
                      u"\n"
                      u"Der Dateiname folgt /S und /P ohne Leerzeichen, z. B. \"/S$HOME/jobs/usb.syn\".\n"
                      u"Nur die ersten fünf Argumente zählen; setzen zwei dasselbe, gilt das linke.\n"_s;
    // Any id without a case, such as a gap in the numbering like 1006 to 1012, gives an empty
    // string, and format then returns empty too because no %s is found.
    default:
        return {};
    }
}

// Replaces the first %s with the first argument, the next with the next, and so on, each search
// starting after the text inserted so far. Braces, other percent signs and unfilled placeholders
// are left as they are.
QString MessageTable::format(int id, const QStringList &args)
{
    QString result = text(id);
    qsizetype from = 0; // past the last argument, so "%s" inside an argument stays
    for (const QString &arg : args) {
        // QLatin1String compares without building a QString for the pattern.
        const qsizetype at = result.indexOf(QLatin1String("%s"), from);
        // When the %s run out first, the remaining arguments are dropped; when the arguments run
        // out first, the unfilled %s stay in the text literally.
        if (at < 0)
            break;
        // Example: format(1210, {"3", "1"}) finds %s at 9, writes "3", moves from to 10, then
        // fills the second, giving "Kopiert: 3, fehlgeschlagen: 1".
        result.replace(at, 2, arg);
        from = at + arg.size();
    }
    return result;
}
