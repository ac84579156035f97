/*
 * Builds the sync options panel: checkboxes, tri-state attribute boxes, filter edits with embedded
 * check and clear button, and small glyph buttons, each placed at a fixed design rectangle and
 * registered by addControl in a name lookup, a design-geometry map and, below FoldLine, a list of
 * foldable controls. Fonts drive sizes: applyFonts feeds fitControls, which feeds layoutForWidth,
 * and every resize runs layoutForWidth again to move the half-width and right-edge controls.
 * Clicks emit enablingRulesNeeded, and the receiver calls runEnablingRules with the current
 * selection state to get the enabling and the sync buttons back. setOptions and fillOptions move a
 * SyncOptions in and out, with m_applying muting the per-control signals while options load.
 */
#include "optionspanel.h"

#include "messagetable.h"
#include "optioncaptions.h"
#include "syncoptions.h"
#include "tristatecheckbox.h"
#include "vxedit.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Glyphs standing in for the symbol fonts' triangles and square.
const QString UpGlyph = u"\u25B2"_s;
// The up triangle marks the fold button while unfolded and the down triangle while folded; the
// square is the starting face of every glyph button.
const QString DownGlyph = u"\u25BC"_s;
const QString SquareGlyph = u"\u25A0"_s;

// Caption colours for setColours; the two stop-after-delete boxes use Green captions with a Lime
// tick.
const QColor Blue(0x00, 0x00, 0xFF);
const QColor Red(0xFF, 0x00, 0x00);
const QColor Green(0x00, 0x80, 0x00);
const QColor Lime(0x00, 0xFF, 0x00);

// Glyph buttons use this fixed point size whatever the window font is, so the triangles keep their
// size.
constexpr int GlyphPointSize = 12;
// Lower bound only: applyFonts widens all four filter labels to the widest caption.
constexpr int FilterLabelWidth = 70;
constexpr int FilterButtonWidth = 16;
// Compared with a design top, e.g. Bevel2 at top 42 and everything below it hide when folded,
// while the delete row at top 23 stays visible.
constexpr int FoldLine = 42; // controls from here down belong to the foldable part

// Thin wrapper so the constructor can pass OptionCaptions controls directly.
QString caption(OptionCaptions::Control control)
{
    return OptionCaptions::caption(control);
}

// Caption (and tick) colours for the enabled looks; disabled boxes grey out as usual.
void setColours(QWidget *widget, QPalette::ColorRole textRole, const QColor &text,
                const QColor &tick = QColor())
{
    // Starts from the widget's current palette so other roles survive; only Active and Inactive
    // are set, leaving Disabled to the style's grey.
    QPalette palette = widget->palette();
    // When a tick colour is given, the Text role is set in the same groups too.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, textRole, text);
        if (tick.isValid())
            palette.setColor(group, QPalette::Text, tick);
    }
    // The palette is assigned back as a whole, since the copy above is a separate object.
    widget->setPalette(palette);
}

// Shared tooltip for all five file attribute boxes; the folder version below adds one line about
// unreached levels.
const QString AttributeHintFiles =
    u"Bestimmt, ob das entsprechende Dateiattribut gesetzt sein muss (angehakt),\n"
    u"nicht gesetzt sein darf (nicht angehakt) oder egal ist (grau/ausgefüllt),\n"
    u"damit die entsprechende Datei bei der Synchronisation berücksichtigt wird.\n"
    u"A: Archiv\nR: Schreibgeschützt\nH: Versteckt\nS: System\nC: Komprimiert"_s;
const QString AttributeHintFolders =
    u"Bestimmt, ob das entsprechende Dateiattribut gesetzt sein muss (angehakt),\n"
    u"nicht gesetzt sein darf (nicht angehakt) oder egal ist (grau/ausgefüllt),\n"
    u"damit der entsprechende Ordner bei der Synchronisation berücksichtigt wird.\n"
    u"Wirkt sich nur auf Ordner in Ebenen aus, die auch erreicht werden!\n"
    u"A: Archiv\nR: Schreibgeschützt\nH: Versteckt\nS: System\nC: Komprimiert"_s;
// Shared tooltip for the four filter depth boxes (cbAll1 to cbAll4).
const QString DepthHintFilter =
    u"Ist die Checkbox gesetzt, so wirkt sich der linke Filter auf ALLE Ebenen aus,\n"
    u"ansonsten nur auf die erste Ebene, also den direkten Inhalt des Quellverzeichnisses."_s;

} // namespace

// Creates every control in design order, wires the handlers, then runs fonts, folding, delete
// enabling, the enabling rules and the width layout once, so the panel starts consistent before
// any user input.
OptionsPanel::OptionsPanel(QWidget *parent)
    : QFrame(parent)
{
    // Object names here and on each control are what control() looks up.
    setObjectName(u"Panel5"_s);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Fixed vertical policy; the actual height is set by applyFolding through setFixedHeight.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Default delete warning: a beep and a modal warning box with one OK button, parented to the
    // top-level window; setDeleteWarning can replace it.
    m_deleteWarning = [this](const QString &text) {
        QApplication::beep();
        QMessageBox box(QMessageBox::Warning, MessageTable::text(1000), text, QMessageBox::NoButton,
                        window());
        box.setDefaultButton(box.addButton(u"OK"_s, QMessageBox::AcceptRole));
        box.exec();
    };

    // First row.
    m_vxLabel1 = new QLabel(u"Optionen:"_s, this);
    // The label's accessible name is its visible text.
    m_vxLabel1->setAccessibleName(m_vxLabel1->text());
    addControl(m_vxLabel1, "VxLabel1", QRect(5, 5, 63, 17));
    // Design rectangles are only the start: fitControls may enlarge a control and layoutForWidth
    // may move it horizontally.
    m_cbSelected = addCheckBox(
        "cbSelected", caption(OptionCaptions::cbSelected),
        u"Es werden nur die Dateien und Unterordner synchronisiert,\n"
        u"die in der UNTEREN Liste der Quellseite explizit selektiert wurden.\n"
        u"Auf diese werden dann noch zusätzlich die anderen Optionen sowie\n"
        u"die gesetzten Attribut-, Nur- und Nicht-Filter angewendet.\n\n"
        u"Das Löschen wird dann NUR unterhalb der auf der Zielseite (gleichnamig\n"
        u"zu den quellseitig selektierten) auch dort existenten Ordner durchgeführt."_s,
        QRect(95, 5, 139, 17), false);
    m_cbAttributes = addCheckBox(
        "cbAttributes", caption(OptionCaptions::cbAttributes),
        u"Alle kopierten Dateien und erzeugten Ordner bekommen am Ziel \n"
        u"die Dateiattribute (Schreibschutz, System, Versteckt etc.)\n"
        u"gesetzt, die auch die Originale an der Quelle aufwiesen.\n"
        u"Andernfalls werden alle Attribute bei der Zieldatei gelöscht."_s,
        QRect(267, 5, 131, 17), true);
    m_cbResetArchive = addCheckBox(
        "cbResetArchive", caption(OptionCaptions::cbResetArchive),
        u"Wenn die Attribute der Quelldateien/-ordner eigentlich übernommen werden,\n"
        u"kann hierüber aber das Archiv-Attribut allein gezielt zurückgesetzt werden."_s,
        QRect(428, 5, 131, 17), false);
    m_cbOneHour = addCheckBox(
        "cbOneHour", caption(OptionCaptions::cbOneHour),
        u"Bei manchen Datenträgern (z.B. USB-Stick mit FAT- oder FAT32-Dateisystem) besteht\n"
        u"ein automatisch nicht lösbares Problem bzgl. der Sommer- und Winterzeit-Differenz.\n\n"
        u"Diese Option sorgt dafür, dass Dateizeiten, die EXAKT eine Stunde\n"
        u"voneinander abweichen, trotzdem als GLEICH angesehen werden!"_s,
        QRect(580, 5, 117, 19), false);
    // Blue caption with a blue tick for the one-hour tolerance box.
    setColours(m_cbOneHour, QPalette::WindowText, Blue, Blue);
    // Starts with the unfolded text; applyFolding switches it between the two MessageTable texts.
    m_label1 = new QLabel(MessageTable::text(1078), this);
    m_label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addControl(m_label1, "Label1", QRect(731, 7, 55, 13));
    // The fold toggle; layoutForWidth keeps it at the right edge.
    m_btnUpDown = addGlyphButton("BtnUpDown", u"Vergrößert / verkleinert das Optionenfeld."_s,
                                 QRect(795, 5, 17, 16), Red);
    // Not auto-raised, so its pressed look shows the unfolded state.
    m_btnUpDown->setAutoRaise(false);
    // Checked means unfolded; starting checked makes the panel open unfolded.
    m_btnUpDown->setCheckable(true);
    m_btnUpDown->setChecked(true);

    // Delete row.
    m_cbDelete = addCheckBox(
        "cbDelete", caption(OptionCaptions::cbDelete),
        u"Es werden ALLE im Quellordner NICHT vorhandenen\n"
        u"Dateien und Ordner (inkl. Inhalt) aus dem Zielordner gelöscht!\n\n"
        u"Dies ist völlig unabhängig von den gesetzten Filtern!\n\n"
        u"Diese Option und ihre Unteroptionen werden aus Sicherheitsgründen\n"
        u"nicht gespeichert und steht auch im Batch-Mode nicht zur Verfügung!"_s,
        QRect(92, 23, 105, 19), false);
    // Red caption only, no tick colour, so the tick keeps the style's colour.
    setColours(m_cbDelete, QPalette::WindowText, Red);
    m_cbPaperbin = addCheckBox(
        "cbPaperbin", caption(OptionCaptions::cbPaperbin),
        u"Alle gelöschten Dateien und Ordner werden in den \n"
        u"Papierkorb verschoben und nicht komplett gelöscht.\n\n"
        u"Diese Option wird aus Sicherheitsgründen nicht\n"
        u"gespeichert und ist defaultmässig immer AN!"_s,
        QRect(264, 23, 133, 19), true);
    // Paperbin starts checked (true above) and is blue like the other version/recycle boxes.
    setColours(m_cbPaperbin, QPalette::WindowText, Blue, Blue);
    m_cbStopAfterDel = addCheckBox(
        "cbStopAfterDel", caption(OptionCaptions::cbStopAfterDel),
        u"Nach dem Löschen von mehr als Null Dateien oder Ordnern\n"
        u"wird der Vorgang mit einer Meldung angehalten und kann\n"
        u"dann fortgesetzt oder abgebrochen werden."_s,
        QRect(425, 23, 144, 19), false);
    // Same Green/Lime look as cbStopAfterDelEver, which depends on this box.
    setColours(m_cbStopAfterDel, QPalette::WindowText, Green, Lime);
    m_cbStopAfterDelEver = addCheckBox(
        "cbStopAfterDelEver", caption(OptionCaptions::cbStopAfterDelEver),
        u"Die Pause nach dem Löschen erfolgt immer, also auch dann,\n"
        u"wenn KEINE Dateien oder Ordner gelöscht wurden."_s,
        QRect(580, 23, 64, 19), false);
    setColours(m_cbStopAfterDelEver, QPalette::WindowText, Green, Lime);
    // Deletions of runs in both directions: at the end of the delete row.
    m_cbTwoWayMemory = addCheckBox("cbTwoWayMemory", MessageTable::text(1190), MessageTable::text(1191),
                                   QRect(770, 23, 200, 19), false);

    // The safety net: verified copies and the versions dialog beside the file options,
    // old versions in the first row, deleted items into the versions in the delete row,
    // each after the control before it (the panel keeps its width of 1000).
    m_cbVerifyCopies = addCheckBox(
        "cbVerifyCopies", MessageTable::text(1178),
        u"Jede kopierte Datei wird vor dem Umbenennen auf ihren endgültigen Namen\n"
        u"auf den Zieldatenträger geschrieben, aus dem Zwischenspeicher entfernt,\n"
        u"zurückgelesen und mit einer Prüfsumme der Quelle verglichen.\n"
        u"Weicht sie ab (z.B. ein USB-Stick, der mehr Platz vorgibt, als er hat,\n"
        u"oder ein defekter Datenträger), bleibt die alte Zieldatei erhalten\n"
        u"und die Datei wird als Fehler gemeldet.\n"
        u"Kostet Zeit: jede Datei wird einmal mehr gelesen."_s,
        QRect(270, 51, 110, 17), false);
    // Plain tool button; a click only forwards versionsRequested, the panel itself opens nothing.
    m_btnVersions = new QToolButton(this);
    m_btnVersions->setText(u"Versionen..."_s);
    m_btnVersions->setAccessibleName(u"Versionen"_s);
    m_btnVersions->setToolTip(
        u"Öffnet die Liste der behaltenen alten Versionen: Läufe mit Datum,\n"
        u"Anzahl der Dateien und Größe, ihr Inhalt, Wiederherstellen.\n"
        u"Dort werden auch der Versionsordner und die Aufbewahrungsgrenzen eingestellt."_s);
    // The design x is replaced by layoutForWidth, which puts it 5 pixels after cbVerifyCopies.
    addControl(m_btnVersions, "BtnVersions", QRect(388, 50, 75, 19));
    // Sits in the first row (top 5), so it never folds; its empty tooltip is filled by
    // updateVersionsHint.
    m_cbKeepVersions = addCheckBox(
        "cbKeepVersions", MessageTable::text(1177), QString(), QRect(705, 5, 170, 19), false);
    setColours(m_cbKeepVersions, QPalette::WindowText, Blue, Blue);
    // Moved by layoutForWidth to 10 pixels after cbStopAfterDelEver.
    m_cbDeleteVersions = addCheckBox(
        "cbDeleteVersions", u"in Versionen"_s,
        u"Mit \"Auch löschen!\" werden die gelöschten Dateien und Ordner nicht in den\n"
        u"Papierkorb, sondern in den Versionsordner dieses Laufes verschoben\n"
        u"und können von dort wiederhergestellt werden.\n\n"
        u"Wie \"aber in Papierkorb\" wird diese Option nicht gespeichert."_s,
        QRect(655, 23, 100, 19), false);
    setColours(m_cbDeleteVersions, QPalette::WindowText, Blue, Blue);
    // Builds the keep-versions tooltip from the current version folder and limits.
    updateVersionsHint();

    // File and folder options.
    m_bevel2 = new QFrame(this);
    // Horizontal separator at top 42, so it folds away with the controls below it.
    m_bevel2->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_bevel2->setAccessibleName(u"Trennlinie"_s);
    // Its width is reset on each layout to the panel width minus the left margin on both sides,
    // e.g. 1000 - 2*5 = 990.
    addControl(m_bevel2, "Bevel2", QRect(5, 42, 547, 5));
    m_cbFiles = addCheckBox("cbFiles", caption(OptionCaptions::cbFiles),
                            u"Es werden alle im Zielordner fehlenden\n"
                            u"Dateien aus dem Quellordner kopiert,\n"
                            u"die den gesetzten Filtern entsprechen.\n"
                            u"Existierende, aber ältere Dateien sowie\n"
                            u"Unterordner bleiben unberücksichtigt."_s,
                            QRect(10, 51, 121, 17), true);
    m_cbOverwrite = addCheckBox("cbOverwrite", caption(OptionCaptions::cbOverwrite),
                                u"Es werden alle im Zielordner älteren\n"
                                u"Dateien aus dem Quellordner kopiert,\n"
                                u"die den gesetzten Filtern entsprechen.\n"
                                u"Fehlende Dateien sowie\n"
                                u"Unterordner bleiben unberücksichtigt."_s,
                                QRect(150, 51, 106, 17), true);
    m_bevel1 = new QFrame(this);
    m_bevel1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    m_bevel1->setAccessibleName(u"Trennlinie"_s);
    // Vertical separator whose left edge layoutForWidth moves to half the panel width.
    addControl(m_bevel1, "Bevel1", QRect(331, 50, 3, 87));
    m_cbFolders = addCheckBox(
        "cbFolders", caption(OptionCaptions::cbFolders),
        u"Es werden auch alle im Zielordner sowie alle wiederum darunter\n"
        u"liegende Unterorder berücksichtigt und dorthin Dateien kopiert,\n"
        u"die den gesetzten Filtern entsprechen."_s,
        QRect(346, 53, 91, 17), true);
    m_cbFolderCreate = addCheckBox(
        "cbFolderCreate", caption(OptionCaptions::cbFolderCreate),
        u"Es werden alle im Zielordner fehlenden Unterordner sowie alle darunter\n"
        u"liegenden, fehlenden Unterorder angelegt und deren Dateien synchronisiert,\n"
        u"wenn sie den gesetzten Filtern entsprechen.\n"
        u"Andernfalls werden nur Ordner synchronisiert, die am Ziel bereits existieren."_s,
        QRect(460, 53, 146, 17), true);

    // Attribute filters.
    m_speedButton1 = addGlyphButton(
        "SpeedButton1", u"Setzt alle Archiv-Optionen der Dateien zurück auf \"egal\"."_s,
        QRect(60, 69, 18, 18), Green);
    // Accessible name set separately, as the visible text is only the square glyph.
    m_speedButton1->setAccessibleName(u"Dateiattribute auf egal setzen"_s);
    // Object names for the five boxes in A, R, H, S, C order, matching the hints and the
    // SyncOptions fields.
    static const char *const fileAttrNames[] = {"cbFileAttrA", "cbFileAttrR", "cbFileAttrH",
                                                "cbFileAttrS", "cbFileAttrC"};
    static const char *const folderAttrNames[] = {"cbFolderAttrA", "cbFolderAttrR",
                                                  "cbFolderAttrH", "cbFolderAttrS",
                                                  "cbFolderAttrC"};
    // File boxes keep these lefts; the folder lefts are only initial, as layoutForWidth sets them
    // to h + 95 + 35*i.
    static const int fileAttrLefts[] = {95, 130, 165, 200, 235};
    static const int folderAttrLefts[] = {434, 465, 497, 529, 561};
    // The caption for box i is cbFileAttrA + i, so the five caption enum values must follow in A,
    // R, H, S, C order.
    for (int i = 0; i < 5; ++i)
        m_fileAttr[i] = addAttributeBox(
            fileAttrNames[i], caption(OptionCaptions::Control(OptionCaptions::cbFileAttrA + i)),
            AttributeHintFiles, QRect(fileAttrLefts[i], 71, 28, 17));
    // Depth box for the file attribute filter; its enabling also needs at least one non-grey file
    // attribute box.
    m_cbAllFiAttr = addDepthBox(
        "cbAllFiAttr",
        u"Ist die Checkbox gesetzt, so wirkt sich der Attribut-Filter auf die\n"
        u"Dateien ALLER Ebenen aus, ansonsten nur auf die erste Ebene,\n"
        u"also den direkten Inhalt des Quellverzeichnisses."_s,
        QRect(275, 71, 35, 17));
    m_speedButton2 = addGlyphButton(
        "SpeedButton2", u"Setzt alle Archiv-Optionen der Ordner zurück auf \"egal\"."_s,
        QRect(400, 71, 18, 18), Green);
    // Same role as SpeedButton1, for the folder attribute row.
    m_speedButton2->setAccessibleName(u"Ordnerattribute auf egal setzen"_s);
    // Folder captions rely on cbFolderAttrA + i order as the file row does.
    for (int i = 0; i < 5; ++i)
        m_folderAttr[i] = addAttributeBox(
            folderAttrNames[i],
            caption(OptionCaptions::Control(OptionCaptions::cbFolderAttrA + i)),
            AttributeHintFolders, QRect(folderAttrLefts[i], 73, 28, 17));
    // Its left is reset by layoutForWidth to h + 275.
    m_cbAllFoAttr = addDepthBox(
        "cbAllFoAttr",
        u"Ist die Checkbox gesetzt, so wirkt sich der Attribut-Filter auf die\n"
        u"Ordner ALLER Ebenen aus, ansonsten nur auf die erste Ebene,\n"
        u"also den direkten Inhalt des Quellverzeichnisses."_s,
        QRect(605, 73, 35, 17));

    // Name filters, each followed by its depth box.
    struct Filter
    {
        // Object name of the filter edit.
        const char *name;
        // Caption key for the edit's inner label and accessible name.
        OptionCaptions::Control caption;
        QString hint;
        QRect design;
        // Object name and design rectangle of the depth box that follows the edit.
        const char *depthName;
        QRect depthDesign;
    };
    // Table order fixes the index meaning everywhere: 0 file include, 1 folder include, 2 file
    // exclude, 3 folder exclude; even indices lie in the left half and odd ones in the right.
    const Filter filters[] = {
        {"ebFilterFile", OptionCaptions::ebFilterFile,
         u"Ist die Checkbox links im Eingabefeld gesetzt, so wird dieser\n"
         u"Filterstring auf den Datentransfer angewandt und nur die so\n"
         u"bezeichneten Dateien synchronisiert, z.B. *.bat.\n"
         u"Kombinationen -durch Semikolon getrennt- sind möglich, z.B. *.exe;*.bat.\n"
         u"Leeres Feld wirkt wie * oder *.*!\n"
         u"Der Schalter rechts im Eingabefeld löscht dessen Inhalt."_s,
         QRect(95, 91, 165, 21), "cbAll1", QRect(275, 94, 35, 17)},
        {"ebFilterFolder", OptionCaptions::ebFilterFolder,
         u"Ist die Checkbox links im Eingabefeld gesetzt, so wird dieser\n"
         u"Filterstring auf den Datentransfer angewandt und nur die so\n"
         u"bezeichneten Ordner synchronisiert, z.B. Win*.\n"
         u"Kombinationen -durch Semikolon getrennt- sind möglich, z.B. Win*;Temp*.\n"
         u"Leeres Feld wirkt wie * oder *.*!\n"
         u"Der Schalter rechts im Eingabefeld löscht dessen Inhalt."_s,
         QRect(430, 93, 165, 21), "cbAll2", QRect(605, 96, 35, 17)},
        {"ebNonfilterFile", OptionCaptions::ebNonfilterFile,
         u"Ist die Checkbox links im Eingabefeld gesetzt, so wird dieser\n"
         u"Filterstring auf den Datentransfer angewandt und die so\n"
         u"bezeichneten Dateien werden NICHT synchronisiert, z.B. *.bat.\n"
         u"Kombinationen -durch Semikolon getrennt- sind möglich, z.B. *.exe;*.bat.\n"
         u"Leeres Feld = kein Filter!\n"
         u"Der Schalter rechts im Eingabefeld löscht dessen Inhalt."_s,
         QRect(95, 116, 165, 21), "cbAll3", QRect(275, 119, 35, 17)},
        {"ebNonfilterFolder", OptionCaptions::ebNonfilterFolder,
         u"Ist die Checkbox links im Eingabefeld gesetzt, so wird dieser\n"
         u"Filterstring auf den Datentransfer angewandt und die so\n"
         u"bezeichneten Ordner werden NICHT synchronisiert, z.B. Win*.\n"
         u"Kombinationen -durch Semikolon getrennt- sind möglich, z.B. Win*;Temp*.\n"
         u"Leeres Feld = kein Filter!\n"
         u"Der Schalter rechts im Eingabefeld löscht dessen Inhalt."_s,
         QRect(430, 118, 165, 21), "cbAll4", QRect(605, 121, 35, 17)},
    };
    // Each edit and its depth box share an index, which runEnablingRules, fillOptions and
    // layoutForWidth rely on.
    for (int i = 0; i < 4; ++i) {
        const Filter &filter = filters[i];
        m_filters[i] = addFilterEdit(filter.name, caption(filter.caption), filter.hint,
                                     filter.design);
        m_filterAll[i] = addDepthBox(filter.depthName, DepthHintFilter, filter.depthDesign);
    }

    // Handlers, named as the controls' events.
    for (QCheckBox *box : {m_cbFiles, m_cbOverwrite, m_cbFolders, m_cbFolderCreate, m_cbSelected})
        connect(box, &QCheckBox::clicked, this, &OptionsPanel::cbXXXClick);
    // Attribute boxes also request the rules, since all-grey rows disable their depth box.
    for (const auto &boxes : {m_fileAttr, m_folderAttr})
        for (TriStateCheckBox *box : boxes)
            connect(box, &QCheckBox::clicked, this, &OptionsPanel::cbXXXClick);
    // Only enables the archive reset directly; the full rules add the files-or-folders condition
    // later.
    connect(m_cbAttributes, &QCheckBox::clicked, this, &OptionsPanel::cbAttributesClick);
    // OneHour shares the delete handler, so clicking it while deleting without trash or versions
    // warns again.
    for (QCheckBox *box : {m_cbDelete, m_cbPaperbin, m_cbOneHour, m_cbDeleteVersions})
        connect(box, &QCheckBox::clicked, this, &OptionsPanel::cbDeleteClick);
    // Keeping versions also changes whether deletions go to the trash, hence the same handler.
    connect(m_cbKeepVersions, &QCheckBox::clicked, this, &OptionsPanel::cbDeleteClick);
    // Forwarded as a signal; the receiver decides what the versions dialog shows.
    connect(m_btnVersions, &QToolButton::clicked, this, &OptionsPanel::versionsRequested);
    connect(m_cbStopAfterDel, &QCheckBox::clicked, this, &OptionsPanel::cbStopAfterDelClick);
    // Each button resets only its own row of five boxes to grey.
    connect(m_speedButton1, &QToolButton::clicked, this, [this] { greyAll(m_fileAttr); });
    connect(m_speedButton2, &QToolButton::clicked, this, [this] { greyAll(m_folderAttr); });
    // toggled rather than clicked, so setFolded from code folds the panel as well.
    connect(m_btnUpDown, &QToolButton::toggled, this, &OptionsPanel::applyFolding);
    for (VxEdit *edit : m_filters) {
        // Typing ticks the embedded box and an empty field unticks it.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { ebFilterFileChange(edit); });
        // A click on the embedded box both requests the rules (the depth box follows it) and marks
        // the options changed.
        connect(edit, &VxEdit::checkBoxClicked, this, [this] {
            cbXXXClick();
            changed();
        });
        // The clear button empties the field, and the resulting textChanged unticks the box.
        connect(edit, &VxEdit::buttonClicked, edit, &QLineEdit::clear);
    }

    // applyFonts ends in fitControls and layoutForWidth, so sizes and positions are set before
    // folding decides visibility.
    applyFonts();
    // Sets glyph, label text, visible controls and fixed height from the checked fold button.
    applyFolding();
    // Delete sub-options start disabled while cbDelete is unchecked.
    updateDeleteEnabling();
    // Run without any selection; the returned sync buttons are not needed here.
    runEnablingRules(false, false);
    // Lays out for the current width; resizeEvent repeats this once the panel gets its real size.
    layoutForWidth(width());
}

// Registers a control: name for control(), design rectangle for fitControls, and foldability by
// its design top.
void OptionsPanel::addControl(QWidget *control, const char *name, const QRect &design)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(design);
    m_controls.insert(control->objectName(), control);
    // Keeping the design size lets fitControls grow a control from it each time, so a smaller font
    // can shrink it back.
    m_design.insert(control, design);
    // Foldability depends on the design top only, not on where the control is later moved.
    if (design.top() >= FoldLine)
        m_foldable.append(control);
}

QCheckBox *OptionsPanel::addCheckBox(const char *name, const QString &caption,
                                     const QString &hint, const QRect &design, bool checked)
{
    // Each checkbox is owned by the panel through its Qt parent.
    auto *box = new QCheckBox(caption, this);
    box->setChecked(checked);
    box->setToolTip(hint);
    box->setAccessibleName(caption);
    addControl(box, name, design);
    // stateChanged fires for programmatic changes too, which is why changed() checks m_applying.
    connect(box, &QCheckBox::stateChanged, this, &OptionsPanel::changed);
    return box;
}

TriStateCheckBox *OptionsPanel::addAttributeBox(const char *name, const QString &caption,
                                                const QString &hint, const QRect &design)
{
    auto *box = new TriStateCheckBox(caption, this);
    // Attribute boxes start grey, the don't-care value.
    box->setOptionValue(SyncOptions::Grey);
    box->setToolTip(hint);
    box->setAccessibleName(caption);
    addControl(box, name, design);
    // Attribute boxes mark options changed just like ordinary checkboxes.
    connect(box, &QCheckBox::stateChanged, this, &OptionsPanel::changed);
    return box;
}

QCheckBox *OptionsPanel::addDepthBox(const char *name, const QString &hint, const QRect &design)
{
    // All four filter depth boxes and both attribute depth boxes share the cbAll1 caption.
    QCheckBox *box = addCheckBox(name, caption(OptionCaptions::cbAll1), hint, design, false);
    // Caption left of the box.
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

VxEdit *OptionsPanel::addFilterEdit(const char *name, const QString &caption,
                                    const QString &hint, const QRect &design)
{
    auto *edit = new VxEdit(this);
    // Registered before configuring, so name and geometry are set when the label and button are
    // added.
    addControl(edit, name, design);
    edit->setToolTip(hint);
    edit->setAccessibleName(caption);
    edit->setCheckBoxVisible(true);
    edit->setLabelText(caption);
    edit->setLabelPosition(VxEdit::LabelPosition::LeftCenter);
    // A starting width; applyFonts widens it to fit the captions.
    edit->setLabelWidth(FilterLabelWidth);
    edit->setLabelVisible(true);
    edit->setButtonWidth(FilterButtonWidth);
    edit->setButtonText(u"X"_s);
    edit->setButtonVisible(true);
    // The embedded check box and clear button are only named when VxEdit returns them.
    if (QCheckBox *box = edit->checkBox())
        box->setAccessibleName(caption + u" Filter an"_s);
    if (QToolButton *button = edit->button())
        button->setAccessibleName(caption + u" Feld leeren"_s);
    return edit;
}

QToolButton *OptionsPanel::addGlyphButton(const char *name, const QString &hint,
                                          const QRect &design, const QColor &colour)
{
    auto *button = new QToolButton(this);
    // Starting face; applyFolding replaces it on the fold button.
    button->setText(SquareGlyph);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // The glyph colour is the ButtonText role in Active and Inactive groups.
    setColours(button, QPalette::ButtonText, colour);
    addControl(button, name, design);
    return button;
}

// Looks a control up by object name; unknown names give a null pointer.
QWidget *OptionsPanel::control(const QString &name) const
{
    return m_controls.value(name);
}

// Replaces the default beep-and-box warning; an empty function disables warnings, as cbDeleteClick
// tests it first.
void OptionsPanel::setDeleteWarning(std::function<void(const QString &)> warning)
{
    m_deleteWarning = std::move(warning);
}

// Fonts follow the window's font: bold or bigger variants of it, set again whenever
// it changes.
void OptionsPanel::applyFonts()
{
    // Derives every panel font from the current widget font so a font change propagates.
    const QFont base = font();
    QFont bold = base;
    bold.setBold(true);
    QFont title = bold;
    // A pixel-sized font reports no point size, so the title grows by a quarter instead, e.g. 16
    // px becomes 20 px.
    if (base.pointSizeF() > 0)
        title.setPointSizeF(base.pointSizeF() + 2);
    else
        title.setPixelSize(base.pixelSize() * 5 / 4);
    QFont glyph = base;
    glyph.setPointSize(GlyphPointSize);
    QFont button = bold;
    // Filter clear buttons prefer Arial and fall back to the base family.
    button.setFamilies({u"Arial"_s, base.family()});

    m_vxLabel1->setFont(title);
    for (QWidget *box : {m_cbOneHour, m_cbDelete, m_cbPaperbin, m_cbStopAfterDel,
                         m_cbStopAfterDelEver, m_cbKeepVersions, m_cbDeleteVersions, m_cbVerifyCopies, m_cbFiles, m_cbOverwrite, m_cbFolders,
                         m_cbFolderCreate})
        box->setFont(bold);
    for (QToolButton *button : {m_btnUpDown, m_speedButton1, m_speedButton2})
        button->setFont(glyph);
    // One label width for all four, so their captions start in one column.
    const QFontMetrics metrics(base);
    // The shared width is the widest caption plus 2, never below 70, e.g. captions of 64 and 82 px
    // give 84 for all four.
    int labelWidth = FilterLabelWidth;
    for (VxEdit *edit : m_filters) {
        edit->setButtonFont(button);
        labelWidth = qMax(labelWidth, metrics.horizontalAdvance(edit->labelText()) + 2);
    }
    for (VxEdit *edit : m_filters)
        edit->setLabelWidth(labelWidth);
    // Sizes changed, so controls are refitted and the minimum width recomputed.
    fitControls();
}

// Every control gets at least its design size, more where its caption needs it.
void OptionsPanel::fitControls()
{
    // Walks every registered control with its design rectangle.
    for (auto it = m_design.cbegin(); it != m_design.cend(); ++it) {
        QWidget *control = it.key();
        // Filter edits and bevels get their widths from layoutForWidth, so they are not refitted
        // here.
        if (qobject_cast<VxEdit *>(control) || control == m_bevel1 || control == m_bevel2)
            continue;
        // At least the design size, larger where the size hint needs it.
        QSize size = it.value().size().expandedTo(control->sizeHint());
        // The label is sized for the wider of its two texts, so folding swaps its text without
        // changing its width.
        if (control == m_label1) {
            const QFontMetrics metrics(m_label1->font());
            size.setWidth(qMax(size.width(),
                               qMax(metrics.horizontalAdvance(MessageTable::text(1077)),
                                    metrics.horizontalAdvance(MessageTable::text(1078)))));
        }
        control->resize(size);
    }
    // The narrowest panel where the right-hand controls, which follow the width, still
    // keep clear of the fixed ones (a toolbar docked at the side leaves less room).
    const auto right = [](const QWidget *control) { return control->x() + control->width(); };
    // E.g. cbOneHour ending at 697 with widths 170, 55 and 17 needs 697+8+170+5+55+5+17+5 = 962.
    const int topRow = right(m_cbOneHour) + 8 + m_cbKeepVersions->width() + 5 + m_label1->width() + 5
        + m_btnUpDown->width() + 5;
    const int deleteRow = right(m_cbStopAfterDelEver) + 10 + m_cbDeleteVersions->width() + 5
        + m_cbTwoWayMemory->width() + 5;
    // Half-width controls are placed from h = w/2, so each half's need is doubled for the panel
    // minimum.
    const int leftHalf =
        std::max({right(m_cbOverwrite), right(m_cbVerifyCopies) + 5 + m_btnVersions->width(), right(m_cbAllFiAttr)})
        + 5;
    // Right-half offsets match layoutForWidth: cbFolderCreate at h+130, cbAllFoAttr at h+275; e.g.
    // a 35-wide depth box needs 315, so the panel needs 630.
    const int rightHalf = qMax(130 + m_cbFolderCreate->width(), 275 + m_cbAllFoAttr->width()) + 5;
    setMinimumWidth(std::max({topRow, deleteRow, 2 * leftHalf, 2 * rightHalf}));
    // Re-lays out with the new sizes at the current width.
    layoutForWidth(width());
}

void OptionsPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Layout uses the new width from the event, since the x positions follow it.
    layoutForWidth(event->size().width());
}

void OptionsPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The handlers touch every control; the guard skips events that arrive before the last depth
    // box is created.
    if (!m_filterAll.back())
        return; // still being built
    // A font change rebuilds all fonts, which includes refitting.
    if (event->type() == QEvent::FontChange)
        applyFonts();
    else if (event->type() == QEvent::StyleChange)
        fitControls();
}

// Moves controls horizontally and sets widths only; every y stays at its design value.
void OptionsPanel::layoutForWidth(int width)
{
    const int w = width;
    // Half width, e.g. 1000 gives 500: bevel1 at 500, cbFolders at 510, folder attribute boxes at
    // 595, 630, ... 735.
    const int h = w / 2;
    auto setLeft = [](QWidget *control, int left) { control->move(left, control->y()); };
    auto setWidth = [](QWidget *control, int width) {
        // Widths clamp at 0 when the panel is narrower than the controls need.
        control->resize(qMax(0, width), control->height());
    };

    // Fold button 5 pixels from the right edge, label 5 pixels left of it.
    setLeft(m_btnUpDown, w - m_btnUpDown->width() - 5);
    setLeft(m_label1, m_btnUpDown->x() - m_label1->width() - 5);
    const auto after = [](const QWidget *control, int gap) { return control->x() + control->width() + gap; };
    // Chained: cbDeleteVersions is placed before cbTwoWayMemory, which is positioned after it.
    setLeft(m_cbKeepVersions, after(m_cbOneHour, 8));
    setLeft(m_cbDeleteVersions, after(m_cbStopAfterDelEver, 10));
    setLeft(m_cbTwoWayMemory, after(m_cbDeleteVersions, 5));
    setLeft(m_btnVersions, after(m_cbVerifyCopies, 5));
    setLeft(m_bevel1, h);
    setWidth(m_bevel2, w - 2 * m_bevel2->x());
    // Left depth boxes end 5 pixels before the half, e.g. a 35-wide box at 500 - 35 - 5 = 460.
    setLeft(m_filterAll[0], h - m_filterAll[0]->width() - 5);
    setLeft(m_filterAll[2], h - m_filterAll[2]->width() - 5);
    // Left filters fill up to 5 pixels before their depth box, e.g. 460 - 95 - 5 = 360.
    setWidth(m_filters[0], m_filterAll[0]->x() - m_filters[0]->x() - 5);
    setWidth(m_filters[2], m_filterAll[2]->x() - m_filters[2]->x() - 5);
    setLeft(m_cbFolders, h + 10);
    setLeft(m_cbFolderCreate, h + 130);
    setLeft(m_speedButton2, h + 60);
    for (int i = 0; i < 5; ++i)
        setLeft(m_folderAttr[i], h + 95 + 35 * i);
    setLeft(m_cbAllFoAttr, h + 275);
    // Right depth boxes end 5 pixels before the panel's right edge.
    setLeft(m_filterAll[1], w - m_filterAll[1]->width() - 5);
    setLeft(m_filterAll[3], w - m_filterAll[3]->width() - 5);
    // Right filters start at h + 95 and end 5 pixels before their depth box.
    setLeft(m_filters[1], h + 95);
    setWidth(m_filters[1], m_filterAll[1]->x() - m_filters[1]->x() - 5);
    setLeft(m_filters[3], h + 95);
    setWidth(m_filters[3], m_filterAll[3]->x() - m_filters[3]->x() - 5);
}

bool OptionsPanel::isFolded() const
{
    // Folded is the unchecked fold button.
    return !m_btnUpDown->isChecked();
}

void OptionsPanel::setFolded(bool folded)
{
    // setChecked emits toggled only on a real change, so applyFolding runs only then.
    m_btnUpDown->setChecked(!folded);
}

// The fold button stays pressed while the panel is unfolded.
void OptionsPanel::applyFolding()
{
    // The button state is the truth; the earlier state is read from the current fixed height.
    const bool unfolded = m_btnUpDown->isChecked();
    // setFixedHeight sets the maximum height, so equality with FoldedHeight means the panel was
    // folded.
    const bool wasFolded = maximumHeight() == FoldedHeight;
    const bool folded = !unfolded;
    m_btnUpDown->setText(unfolded ? UpGlyph : DownGlyph);
    m_btnUpDown->setAccessibleName(unfolded ? u"Optionenfeld verkleinern"_s
                                            : u"Optionenfeld vergrößern"_s);
    // Label text follows the fold state.
    m_label1->setText(MessageTable::text(unfolded ? 1078 : 1077));
    m_label1->setAccessibleName(m_label1->text());
    // Only controls with a design top at or below FoldLine are hidden or shown.
    for (QWidget *control : std::as_const(m_foldable))
        control->setVisible(unfolded);
    setFixedHeight(unfolded ? UnfoldedHeight : FoldedHeight);
    // Emitted only on a real change, so re-applying the same state stays silent.
    if (folded != wasFolded)
        Q_EMIT foldedChanged(folded);
}

bool OptionsPanel::filesOrOverwrite() const
{
    // Either file option counts as copying files for the enabling rules.
    return m_cbFiles->isChecked() || m_cbOverwrite->isChecked();
}

// Enables controls from the checked states alone and returns which sync directions are possible.
OptionsPanel::SyncButtons OptionsPanel::runEnablingRules(bool leftHasSelection,
                                                         bool rightHasSelection)
{
    // Computed from the boxes, not read back from isEnabled(): a disabled window would
    // make every control look disabled.
    const bool files = filesOrOverwrite();
    const bool folders = m_cbFolders->isChecked();
    const bool selectedEnabled = files || folders;
    // E.g. Files and Overwrite off with Folders on still enables Selected and Attributes.
    m_cbSelected->setEnabled(selectedEnabled);
    m_cbAttributes->setEnabled(selectedEnabled);
    // Archive reset needs attribute copying on.
    m_cbResetArchive->setEnabled(selectedEnabled && m_cbAttributes->isChecked());
    SyncButtons buttons;
    // With Selected checked, a direction needs a selection on its source side, e.g. only the left
    // selected gives left-to-right but not right-to-left.
    buttons.leftToRight =
        selectedEnabled && (!m_cbSelected->isChecked() || leftHasSelection);
    buttons.rightToLeft =
        selectedEnabled && (!m_cbSelected->isChecked() || rightHasSelection);
    // The both-ways button needs both directions.
    buttons.leftRightLeft = buttons.leftToRight && buttons.rightToLeft;
    m_cbFolderCreate->setEnabled(folders);
    // File filters follow the file options and folder filters the Folders box, in table order.
    const std::array<bool, 4> filterEnabled = {files, folders, files, folders};
    for (int i = 0; i < 4; ++i) {
        m_filters[i]->setEnabled(filterEnabled[i]);
        // A depth box is enabled only while its filter's embedded check is on.
        m_filterAll[i]->setEnabled(filterEnabled[i] && m_filters[i]->isChecked());
    }
    auto allGrey = [](const std::array<TriStateCheckBox *, 5> &boxes) {
        return std::all_of(boxes.begin(), boxes.end(), [](const TriStateCheckBox *box) {
            return box->checkState() == Qt::PartiallyChecked;
        });
    };
    for (TriStateCheckBox *box : m_fileAttr)
        box->setEnabled(files);
    for (TriStateCheckBox *box : m_folderAttr)
        box->setEnabled(folders);
    // A depth box for attributes is pointless while all five boxes are grey.
    m_cbAllFiAttr->setEnabled(files && !allGrey(m_fileAttr));
    m_cbAllFoAttr->setEnabled(folders && !allGrey(m_folderAttr));
    m_cbVerifyCopies->setEnabled(files);
    // Delete enabling is refreshed with the rest, as Overwrite also affects keep-versions.
    updateDeleteEnabling();
    return buttons;
}

void OptionsPanel::cbXXXClick()
{
    // Muted while setOptions loads; the receiver supplies the selection state to runEnablingRules.
    if (!m_applying)
        Q_EMIT enablingRulesNeeded();
}

void OptionsPanel::cbAttributesClick()
{
    // Direct enabling; it ignores whether files or folders are on until the next rule run.
    m_cbResetArchive->setEnabled(m_cbAttributes->isChecked());
}

// Deleting without the trash warns every time the boxes are clicked in that state; the
// boxes stay as the user set them.
void OptionsPanel::cbDeleteClick()
{
    // Here only the checked states count, even when a box is disabled.
    const bool toVersions = m_cbKeepVersions->isChecked() && m_cbDeleteVersions->isChecked();
    // The warning fires only when deleting would go neither to the trash nor into versions.
    if (m_cbDelete->isChecked() && !m_cbPaperbin->isChecked() && !toVersions && m_deleteWarning)
        m_deleteWarning(MessageTable::text(1058));
    // Enabling is refreshed after the warning, whatever the user answers.
    updateDeleteEnabling();
}

void OptionsPanel::cbStopAfterDelClick()
{
    // The always-pause option needs both delete and pause-after-delete.
    m_cbStopAfterDelEver->setEnabled(m_cbDelete->isChecked() && m_cbStopAfterDel->isChecked());
}

void OptionsPanel::updateDeleteEnabling()
{
    // E.g. delete on, keep on and in-versions on disables the paperbin box, since deletions go to
    // versions.
    const bool deleting = m_cbDelete->isChecked();
    // Versions are kept of what an update replaces and, by choice, of what is deleted.
    m_cbKeepVersions->setEnabled(deleting || m_cbOverwrite->isChecked());
    m_cbDeleteVersions->setEnabled(deleting && m_cbKeepVersions->isChecked());
    // Counts only if it is both enabled and checked, so an unchecked keep-versions brings the
    // paperbin box back.
    const bool toVersions = m_cbDeleteVersions->isEnabled() && m_cbDeleteVersions->isChecked();
    m_cbPaperbin->setEnabled(deleting && !toVersions);
    // Both stop options depend on deleting, and the always-pause also on the plain pause.
    m_cbStopAfterDel->setEnabled(deleting);
    m_cbStopAfterDelEver->setEnabled(deleting && m_cbStopAfterDel->isChecked());
}

// Called from outside with version settings; the folder is trimmed and negative limits become 0.
void OptionsPanel::setVersionSettings(const QString &folder, int days, int runs)
{
    m_versionsFolder = folder.trimmed();
    m_versionsDays = qMax(0, days);
    m_versionsRuns = qMax(0, runs);
    updateVersionsHint();
    // Counts as an options change unless options are being loaded.
    changed();
}

// The hint says where the versions go and how long they stay.
void OptionsPanel::updateVersionsHint()
{
    // An empty folder setting means the default folder inside each target.
    const QString folder = m_versionsFolder.isEmpty()
        ? u"\".Ordovix-Versionen\" im jeweiligen Zielordner"_s
        : u"\"%1\""_s.arg(m_versionsFolder);
    const auto limit = [](int n, const QString &unit) {
        // Zero means no limit, e.g. 30 gives "30 Tage" and 0 gives "Tage unbegrenzt".
        return n > 0 ? u"%1 %2"_s.arg(n).arg(unit) : unit + u" unbegrenzt"_s;
    };
    m_cbKeepVersions->setToolTip(
        u"Jede Zieldatei, die ersetzt wird, wird vorher in einen Versionsordner verschoben\n"
        u"(ein Unterordner je Lauf, benannt nach seiner Startzeit), ebenso Gelöschtes,\n"
        u"wenn dafür \"in Versionen\" gewählt ist. Kann eine Datei nicht behalten werden,\n"
        u"wird sie auch nicht ersetzt oder gelöscht.\n\n"
        u"Versionsordner: %1\nAufbewahren: %2, %3\n"
        u"(einzustellen unter \"Versionen...\")"_s.arg(folder, limit(m_versionsDays, u"Tage"_s),
                                                       limit(m_versionsRuns, u"Läufe"_s)));
}

// The embedded box follows the text; its change raises the box's click, so the rules run.
void OptionsPanel::ebFilterFileChange(VxEdit *edit)
{
    // Any text ticks the embedded box and empty text unticks it.
    edit->setChecked(!edit->text().isEmpty());
    // Marks the options changed even if the tick state stayed the same.
    changed();
}

// Each box that changes raises its click, as a click would.
void OptionsPanel::greyAll(const std::array<TriStateCheckBox *, 5> &boxes)
{
    // Boxes already grey are skipped, so only real changes request the rules.
    for (TriStateCheckBox *box : boxes) {
        if (box->checkState() == Qt::PartiallyChecked)
            continue;
        box->setCheckState(Qt::PartiallyChecked);
        // One request per changed box, e.g. three non-grey boxes give three signals.
        cbXXXClick();
    }
}

void OptionsPanel::changed()
{
    // Single funnel for change notification, muted while setOptions runs.
    if (!m_applying)
        Q_EMIT optionsChanged();
}

// Copies the current control states into options; disabled controls are written with whatever
// state they hold.
void OptionsPanel::fillOptions(SyncOptions &options) const
{
    options.Files = m_cbFiles->isChecked();
    options.Overwrite = m_cbOverwrite->isChecked();
    options.Folders = m_cbFolders->isChecked();
    options.CreateFolders = m_cbFolderCreate->isChecked();
    options.Selected = m_cbSelected->isChecked();
    options.CopyAttributes = m_cbAttributes->isChecked();
    options.ResetArchive = m_cbResetArchive->isChecked();
    options.OneHour = m_cbOneHour->isChecked();
    options.Delete = m_cbDelete->isChecked();
    options.RecycleBin = m_cbPaperbin->isChecked();
    options.StopAfterDel = m_cbStopAfterDel->isChecked();
    options.StopAfterDelEver = m_cbStopAfterDelEver->isChecked();
    options.TwoWayMemory = m_cbTwoWayMemory->isChecked();
    options.KeepVersions = m_cbKeepVersions->isChecked();
    options.DeleteToVersions = m_cbDeleteVersions->isChecked();
    // The version settings come from the stored members, not from any control.
    options.VersionsFolder = m_versionsFolder;
    options.VersionsDays = m_versionsDays;
    options.VersionsRuns = m_versionsRuns;
    options.VerifyCopies = m_cbVerifyCopies->isChecked();
    // Attribute values are the tri-state option values, grey included.
    options.AttrFiA = m_fileAttr[0]->optionValue();
    options.AttrFiR = m_fileAttr[1]->optionValue();
    options.AttrFiH = m_fileAttr[2]->optionValue();
    options.AttrFiS = m_fileAttr[3]->optionValue();
    options.AttrFiC = m_fileAttr[4]->optionValue();
    options.AttrFiAll = m_cbAllFiAttr->isChecked();
    options.AttrFoA = m_folderAttr[0]->optionValue();
    options.AttrFoR = m_folderAttr[1]->optionValue();
    options.AttrFoH = m_folderAttr[2]->optionValue();
    options.AttrFoS = m_folderAttr[3]->optionValue();
    options.AttrFoC = m_folderAttr[4]->optionValue();
    options.AttrFoAll = m_cbAllFoAttr->isChecked();
    // Indices follow the filter table: 0 file include, 1 folder include, 2 file exclude, 3 folder
    // exclude.
    options.FilterFile = m_filters[0]->text();
    options.FilterFileOn = m_filters[0]->isChecked();
    options.FilterFileAll = m_filterAll[0]->isChecked();
    options.FilterFolder = m_filters[1]->text();
    options.FilterFolderOn = m_filters[1]->isChecked();
    options.FilterFolderAll = m_filterAll[1]->isChecked();
    options.NonfilterFile = m_filters[2]->text();
    options.NonfilterFileOn = m_filters[2]->isChecked();
    options.NonfilterFileAll = m_filterAll[2]->isChecked();
    options.NonfilterFolder = m_filters[3]->text();
    options.NonfilterFolderOn = m_filters[3]->isChecked();
    options.NonfilterFolderAll = m_filterAll[3]->isChecked();
}

// Loads options into the controls without per-control change or rule signals, then reports one
// change.
void OptionsPanel::setOptions(const SyncOptions &options)
{
    // A filter box's check moves the focus into its field; loading options must not.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // From here stateChanged, text changes and box clicks neither emit optionsChanged nor
    // enablingRulesNeeded.
    m_applying = true;
    // setChecked does not emit clicked, so none of the click handlers run during loading.
    m_cbFiles->setChecked(options.Files);
    m_cbOverwrite->setChecked(options.Overwrite);
    m_cbFolders->setChecked(options.Folders);
    m_cbFolderCreate->setChecked(options.CreateFolders);
    m_cbSelected->setChecked(options.Selected);
    m_cbAttributes->setChecked(options.CopyAttributes);
    m_cbResetArchive->setChecked(options.ResetArchive);
    m_cbOneHour->setChecked(options.OneHour);
    m_cbDelete->setChecked(options.Delete);
    m_cbPaperbin->setChecked(options.RecycleBin);
    m_cbStopAfterDel->setChecked(options.StopAfterDel);
    m_cbStopAfterDelEver->setChecked(options.StopAfterDelEver);
    m_cbTwoWayMemory->setChecked(options.TwoWayMemory);
    m_cbKeepVersions->setChecked(options.KeepVersions);
    m_cbDeleteVersions->setChecked(options.DeleteToVersions);
    // Taken as stored, without the trimming and clamping setVersionSettings applies.
    m_versionsFolder = options.VersionsFolder;
    m_versionsDays = options.VersionsDays;
    m_versionsRuns = options.VersionsRuns;
    // The keep-versions tooltip must show the loaded folder and limits.
    updateVersionsHint();
    m_cbVerifyCopies->setChecked(options.VerifyCopies);
    const std::array<int, 5> fileAttr = {options.AttrFiA, options.AttrFiR, options.AttrFiH,
                                         options.AttrFiS, options.AttrFiC};
    const std::array<int, 5> folderAttr = {options.AttrFoA, options.AttrFoR, options.AttrFoH,
                                           options.AttrFoS, options.AttrFoC};
    for (int i = 0; i < 5; ++i) {
        // Attribute boxes take the stored tri-state values directly.
        m_fileAttr[i]->setOptionValue(fileAttr[i]);
        m_folderAttr[i]->setOptionValue(folderAttr[i]);
    }
    m_cbAllFiAttr->setChecked(options.AttrFiAll);
    m_cbAllFoAttr->setChecked(options.AttrFoAll);
    struct Filter { const QString &text; bool on; bool all; };
    const std::array<Filter, 4> filters = {
        Filter{options.FilterFile, options.FilterFileOn, options.FilterFileAll},
        Filter{options.FilterFolder, options.FilterFolderOn, options.FilterFolderAll},
        Filter{options.NonfilterFile, options.NonfilterFileOn, options.NonfilterFileAll},
        Filter{options.NonfilterFolder, options.NonfilterFolderOn, options.NonfilterFolderAll}};
    // Each filter gets text, then its stored check, then its depth box.
    for (int i = 0; i < 4; ++i) {
        // The text first: its change ticks the box by itself; the stored check wins.
        m_filters[i]->setText(filters[i].text);
        m_filters[i]->setChecked(filters[i].on);
        m_filterAll[i]->setChecked(filters[i].all);
    }
    // The delete sub-options are no enabling rule; their enabling goes with the boxes.
    updateDeleteEnabling();
    // Cleared before the focus repair and the final signal, so later user changes report again.
    m_applying = false;

    // Focus is repaired only if it moved into this panel during loading.
    QWidget *now = QApplication::focusWidget();
    // The saved focus is a QPointer, so a widget deleted meanwhile reads as null and the new focus
    // is cleared instead.
    if (now != focus && now && isAncestorOf(now)) {
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
        else
            now->clearFocus();
    }
    // Sent once after loading whatever changed, as the per-control signals were muted.
    Q_EMIT optionsChanged();
}

#include "moc_optionspanel.cpp"
