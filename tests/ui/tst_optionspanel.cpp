/*
 * Qt Test suite that drives OptionsPanel with real mouse and key events in a shown window, then
 * checks its controls, enabling rules, delete warning, folding, width-dependent layout and
 * conversion to and from SyncOptions. A Harness builds the panel and collects delete warnings in a
 * list instead of a message box. It counts enablingRulesNeeded and optionsChanged, and answers
 * each rules request at once by calling runEnablingRules with its own selection flags, as the host
 * window does. Tests find controls by object name through OptionsPanel::control and tick boxes
 * with clickBox. Each *_data function fills the rows for the test of the same name.
 */
#include "messagetable.h"
#include "optionspanel.h"
#include "syncoptions.h"
#include "testmain.h"
#include "vxedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The panel in a window of its own, with the window's part of the rules: it re-runs
// them on request with the file lists' selection and keeps the sync buttons' states.
struct Harness
{
    // Parent of the panel; as a member it is destroyed with the harness, and the panel with it.
    QWidget window;
    // Owned by window through the Qt parent chain, so the harness never deletes it.
    OptionsPanel *panel = nullptr;
    // Passed to runEnablingRules as whether each file list has a selection; tests set these and
    // call rerun, as the window does when a list's selection changes.
    bool leftSelected = false;
    bool rightSelected = false;
    // Result of the last rules run; only rerun writes it, so it reflects the panel as of the last
    // request or explicit rerun.
    OptionsPanel::SyncButtons buttons;
    // Counts enablingRulesNeeded only; the construction-time rerun is not counted, so every test
    // starts from zero.
    int rulesRequested = 0;
    int changes = 0;
    // Texts handed to the delete-warning hook, in order; with the hook set, no message box
    // appears.
    QStringList warnings;

    // A fixed 8 pt font keeps the pixel positions checked by the tests independent of the desktop
    // font; the panel sits at the window's top-left at its unfolded height and the window's width.
    explicit Harness(int width = 1000)
    {
        window.setFont(QFont(u"DejaVu Sans"_s, 8));
        window.resize(width, 300);
        panel = new OptionsPanel(&window);
        panel->setGeometry(0, 0, width, OptionsPanel::UnfoldedHeight);
        // Capturing this is bounded by the panel's life, which ends with the window member.
        panel->setDeleteWarning([this](const QString &text) { warnings << text; });
        // The panel is the connection context, so the connection dies with it; answering inside
        // the slot keeps buttons current right after any click that asks for the rules.
        QObject::connect(panel, &OptionsPanel::enablingRulesNeeded, panel, [this] {
            ++rulesRequested;
            rerun();
        });
        QObject::connect(panel, &OptionsPanel::optionsChanged, panel, [this] { ++changes; });
        // Called directly, not through the signal, so rulesRequested stays 0 and buttons has a
        // value before any click.
        rerun();
        // Shown so that isVisible checks hold and synthesized clicks reach the widgets.
        window.show();
    }

    void rerun() { buttons = panel->runEnablingRules(leftSelected, rightSelected); }

    template<typename T = QWidget>
    T *get(const QString &name) const
    {
        // qobject_cast yields null both for an unknown name and for a control of another type; the
        // warning names it, and the caller's QVERIFY or dereference then fails.
        T *control = qobject_cast<T *>(panel->control(name));
        if (!control)
            qWarning() << "no control" << name;
        return control;
    }

    // Fields that fillOptions leaves alone keep SyncOptions' defaults in the returned copy.
    SyncOptions options() const
    {
        SyncOptions result;
        panel->fillOptions(result);
        return result;
    }
};

// A click on the box's square, wherever the caption puts it.
void clickBox(QCheckBox *box)
{
    // initFrom copies the box's state, rect and layout direction, so subElementRect finds the
    // indicator on the right for the right-to-left "tief" boxes and on the left for the others.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// Same click, with the box looked up by object name through the harness.
void clickBox(const Harness &h, const QString &name)
{
    clickBox(h.get<QCheckBox>(name));
}

// Letter order A, R, H, S, C; attributeBoxCycle indexes these lists in step with the matching
// SyncOptions fields.
const QStringList FileAttrBoxes = {u"cbFileAttrA"_s, u"cbFileAttrR"_s, u"cbFileAttrH"_s,
                                   u"cbFileAttrS"_s, u"cbFileAttrC"_s};
const QStringList FolderAttrBoxes = {u"cbFolderAttrA"_s, u"cbFolderAttrR"_s, u"cbFolderAttrH"_s,
                                     u"cbFolderAttrS"_s, u"cbFolderAttrC"_s};
// Per side, the "only" filter first, then the "not" filter.
const QStringList FileFilterControls = {u"ebFilterFile"_s, u"ebNonfilterFile"_s};
const QStringList FolderFilterControls = {u"ebFilterFolder"_s, u"ebNonfilterFolder"_s};

} // namespace

// Lets SyncOptions be a QTest data column in optionsRoundTrip_data; QCOMPARE of two values also
// needs its operator==.
Q_DECLARE_METATYPE(SyncOptions)

class TestOptionsPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in declaration order, and each name ending in _data supplies
    // the rows of the slot without that suffix.
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void hintsKeepTheirLines();
    void captionsFitTheirRows_data();
    void captionsFitTheirRows();
    void fontsFollowTheWindow();

    void optionBoxesEnable_data();
    void optionBoxesEnable();
    void safetyNetControls();
    void selectedNeedsSourceSelection_data();
    void selectedNeedsSourceSelection();
    void attributesEnableResetArchive();
    void filterTextTicksItsBox_data();
    void filterTextTicksItsBox();
    void attributeBoxCycle_data();
    void attributeBoxCycle();
    void greyAllAttributes_data();
    void greyAllAttributes();

    void deleteWarningEveryTime();
    void defaultDeleteWarningIsABox();
    void stopAfterDelEverNeedsBoth();

    void foldingHidesLowerRows();
    void layoutFollowsWidth_data();
    void layoutFollowsWidth();

    void optionsRoundTrip_data();
    void optionsRoundTrip();
    void optionsChangedFromClicksAndCode();
};

void TestOptionsPanel::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("design");
    // For VxEdit rows the state stands for the edit's own check box, and for tool buttons it
    // stands for checkable and checked.
    QTest::addColumn<int>("state"); // check state; -1: no check box
    QTest::addColumn<bool>("enabled");
    // For rows that move, only y is compared, since x depends on the panel width (see
    // layoutFollowsWidth).
    QTest::addColumn<bool>("movesWithWidth");

    // The row name is the data tag, which the test reads back as the control's object name.
    auto row = [](const char *name, const QString &caption, QRect design, int state, bool enabled,
                  bool moves = false) {
        QTest::newRow(name) << caption << design << state << enabled << moves;
    };
    // Kept as ints so that -1 can mark controls with no check state.
    const int off = Qt::Unchecked;
    const int on = Qt::Checked;
    const int grey = Qt::PartiallyChecked;
    row("VxLabel1", u"Optionen:"_s, {5, 5, 63, 17}, -1, true);
    row("cbSelected", u"Nur in Quelle selektierte"_s, {95, 5, 139, 17}, off, true);
    row("cbAttributes", u"Attribute übernehmen"_s, {267, 5, 131, 17}, on, true);
    row("cbResetArchive", u"aber \"Archiv\" löschen"_s, {428, 5, 131, 17}, off, true);
    row("cbOneHour", u"1 Std tolerieren"_s, {580, 5, 117, 19}, off, true);
    row("Label1", u"Weniger..."_s, {731, 7, 55, 13}, -1, true, true);
    // The fold button is checkable and checked while the panel is unfolded.
    row("BtnUpDown", u"\u25B2"_s, {795, 5, 17, 16}, on, true, true);
    row("cbDelete", u"Auch löschen!"_s, {92, 23, 105, 19}, off, true);
    // The delete sub-options start disabled because cbDelete starts off.
    row("cbPaperbin", u"aber in Papierkorb"_s, {264, 23, 133, 19}, on, false);
    row("cbStopAfterDel", u"Pause nach Löschen"_s, {425, 23, 144, 19}, off, false);
    row("cbStopAfterDelEver", u"immer"_s, {580, 23, 64, 19}, off, false);
    row("cbTwoWayMemory", u"Löschungen und Konflikte erkennen"_s, {770, 23, 200, 19}, off, true, true);
    // A bevel wider than high must be a horizontal line; Bevel1 below, 3 by 87, is vertical.
    row("Bevel2", QString(), {5, 42, 547, 5}, -1, true, true);
    row("cbFiles", u"Fehlende Dateien"_s, {10, 51, 121, 17}, on, true);
    row("cbOverwrite", u"Ältere Dateien"_s, {150, 51, 106, 17}, on, true);
    row("Bevel1", QString(), {331, 50, 3, 87}, -1, true, true);
    row("cbFolders", u"Unterordner"_s, {346, 53, 91, 17}, on, true, true);
    row("cbFolderCreate", u"Unterordner anlegen"_s, {460, 53, 146, 17}, on, true, true);
    // State -1 on a tool button means not checkable, which the test ties to autoRaise being on.
    row("SpeedButton1", u"\u25A0"_s, {60, 69, 18, 18}, -1, true);
    const QStringList letters = {u"A"_s, u"R"_s, u"H"_s, u"S"_s, u"C"_s};
    const int fileLefts[] = {95, 130, 165, 200, 235};
    const int folderLefts[] = {434, 465, 497, 529, 561};
    // File boxes step 35 pixels from x = 95; folder boxes move with the width, so their lefts here
    // are not compared.
    for (int i = 0; i < 5; ++i)
        row(qPrintable(FileAttrBoxes[i]), letters[i], {fileLefts[i], 71, 28, 17}, grey, true);
    // The "tief" depth boxes start disabled: all attributes of their side start grey and all
    // filters start empty.
    row("cbAllFiAttr", u"tief"_s, {275, 71, 35, 17}, off, false);
    row("SpeedButton2", u"\u25A0"_s, {400, 71, 18, 18}, -1, true, true);
    for (int i = 0; i < 5; ++i)
        row(qPrintable(FolderAttrBoxes[i]), letters[i], {folderLefts[i], 73, 28, 17}, grey, true,
            true);
    row("cbAllFoAttr", u"tief"_s, {605, 73, 35, 17}, off, false, true);
    // A VxEdit row: caption is the edit's label text, and off means its check box is unticked.
    row("ebFilterFile", u"Nur Dateien:"_s, {95, 91, 165, 21}, off, true, true);
    row("cbAll1", u"tief"_s, {275, 94, 35, 17}, off, false, true);
    row("ebFilterFolder", u"Nur Ordner:"_s, {430, 93, 165, 21}, off, true, true);
    row("cbAll2", u"tief"_s, {605, 96, 35, 17}, off, false, true);
    row("ebNonfilterFile", u"Dateien nicht:"_s, {95, 116, 165, 21}, off, true, true);
    row("cbAll3", u"tief"_s, {275, 119, 35, 17}, off, false, true);
    row("ebNonfilterFolder", u"Ordner nicht:"_s, {430, 118, 165, 21}, off, true, true);
    row("cbAll4", u"tief"_s, {605, 121, 35, 17}, off, false, true);
}

// Name, caption, accessible name, initial state and design place of every control.
void TestOptionsPanel::controlsAsDesigned()
{
    QFETCH(QString, caption);
    QFETCH(QRect, design);
    QFETCH(int, state);
    QFETCH(bool, enabled);
    QFETCH(bool, movesWithWidth);

    Harness h;
    // The data tag is the object name, so one row serves for lookup and comparison.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QWidget *control = h.get(name);
    QVERIFY(control);
    QCOMPARE(control->objectName(), name);
    // Every control is a direct child of the panel, not of a nested container.
    QCOMPARE(control->parentWidget(), h.panel);
    QCOMPARE(control->isEnabled(), enabled);
    QVERIFY(!control->accessibleName().isEmpty());
    QVERIFY(control->isVisible());

    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        QCOMPARE(box->text(), caption);
        QCOMPARE(box->accessibleName(), caption);
        QCOMPARE(int(box->checkState()), state);
        // True exactly for the ten attribute boxes, e.g. "cbFileAttrA"; "cbAllFiAttr" and
        // "cbFolderCreate" give false.
        QCOMPARE(box->isTristate(), name.startsWith(u"cbF"_s) && name.contains(u"Attr"_s)
                                        && !name.contains(u"All"_s));
        // Right-to-left puts the "tief" caption to the left of its square.
        QCOMPARE(box->layoutDirection(), caption == u"tief"_s ? Qt::RightToLeft : Qt::LeftToRight);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->accessibleName(), caption);
    } else if (auto *button = qobject_cast<QToolButton *>(control)) {
        QCOMPARE(button->text(), caption);
        // Only BtnUpDown is checkable among the tool buttons; checked means unfolded.
        QCOMPARE(button->isCheckable(), state != -1);
        QCOMPARE(button->isChecked(), state == Qt::Checked);
        // The plain square buttons are flat; the checkable fold button is not.
        QCOMPARE(button->autoRaise(), !button->isCheckable());
        QVERIFY(!button->toolTip().isEmpty());
    } else if (auto *edit = qobject_cast<VxEdit *>(control)) {
        QCOMPARE(edit->labelText(), caption);
        QVERIFY(edit->text().isEmpty());
        QVERIFY(edit->isCheckBoxVisible());
        QCOMPARE(edit->isChecked(), false);
        QVERIFY(edit->isLabelVisible());
        QVERIFY(edit->isButtonVisible());
        QCOMPARE(edit->buttonWidth(), 16);
        QVERIFY(edit->button());
        QCOMPARE(edit->button()->text(), u"X"_s);
        QVERIFY(edit->button()->font().bold());
        QVERIFY(edit->label());
        QVERIFY(edit->label()->isVisible());
        // The caption left of the field, vertically centred, in a column at least 70 wide.
        QVERIFY(edit->x() - edit->label()->x() >= 70 + 4);
        QVERIFY(edit->label()->geometry().right() < edit->x());
        QVERIFY(edit->label()->width() >= edit->label()->sizeHint().width());
        // Centres within one pixel, allowing for odd height differences.
        QVERIFY(qAbs(edit->label()->geometry().center().y() - edit->geometry().center().y()) <= 1);
        // Only the height is fixed; the width is stretched by the layout.
        QCOMPARE(edit->height(), design.height());
    } else {
        // The remaining controls are the bevels.
        QCOMPARE(qobject_cast<QFrame *>(control)->frameShape(),
                 design.width() > design.height() ? QFrame::HLine : QFrame::VLine);
    }

    // Non-moving controls sit exactly at their design point even after width and font changes.
    if (!movesWithWidth)
        QCOMPARE(control->pos(), design.topLeft());
    else
        QCOMPARE(control->y(), design.y());
    // Edits and bevels are sized by the layout; every other control is at least its design size
    // and its size hint, so no caption is clipped.
    if (!qobject_cast<VxEdit *>(control) && !name.startsWith(u"Bevel"_s)) {
        QVERIFY(control->width() >= design.width());
        QVERIFY(control->width() >= control->sizeHint().width());
        QVERIFY(control->height() >= design.height());
    }
    // Every control except the two plain labels and the bevels carries a tooltip.
    if (name != u"VxLabel1"_s && name != u"Label1"_s && !name.startsWith(u"Bevel"_s))
        QVERIFY(!control->toolTip().isEmpty());
}

// The hints are compared with their explicit line breaks, which decide how the tooltip wraps.
void TestOptionsPanel::hintsKeepTheirLines()
{
    Harness h;
    QCOMPARE(h.get(u"BtnUpDown"_s)->toolTip(), u"Vergrößert / verkleinert das Optionenfeld."_s);
    QCOMPARE(h.get(u"SpeedButton1"_s)->toolTip(),
             u"Setzt alle Archiv-Optionen der Dateien zurück auf \"egal\"."_s);
    QCOMPARE(h.get(u"cbSelected"_s)->toolTip(),
             u"Es werden nur die Dateien und Unterordner synchronisiert,\n"
             u"die in der UNTEREN Liste der Quellseite explizit selektiert wurden.\n"
             u"Auf diese werden dann noch zusätzlich die anderen Optionen sowie\n"
             u"die gesetzten Attribut-, Nur- und Nicht-Filter angewendet.\n\n"
             u"Das Löschen wird dann NUR unterhalb der auf der Zielseite (gleichnamig\n"
             u"zu den quellseitig selektierten) auch dort existenten Ordner durchgeführt."_s);
    // The attributes hint has exactly three line breaks, one of them after "am Ziel ".
    QCOMPARE(h.get(u"cbAttributes"_s)->toolTip().count(u'\n'), 3);
    QVERIFY(h.get(u"cbAttributes"_s)->toolTip().contains(u"am Ziel \ndie"_s));
    QCOMPARE(h.get(u"cbDelete"_s)->toolTip().count(u"\n\n"_s), 2);
    // Boxes of one kind share one hint; files and folders differ.
    for (const QStringList &boxes : {FileAttrBoxes, FolderAttrBoxes})
        for (const QString &name : boxes)
            QCOMPARE(h.get(name)->toolTip(), h.get(boxes.first())->toolTip());
    QVERIFY(h.get(u"cbFileAttrA"_s)->toolTip().endsWith(u"\nC: Komprimiert"_s));
    QVERIFY(h.get(u"cbFileAttrA"_s)->toolTip() != h.get(u"cbFolderAttrA"_s)->toolTip());
    // The four depth boxes share one hint.
    for (const char *name : {"cbAll2", "cbAll3", "cbAll4"})
        QCOMPARE(h.get(QString::fromLatin1(name))->toolTip(), h.get(u"cbAll1"_s)->toolTip());
    QVERIFY(h.get(u"ebFilterFile"_s)->toolTip().contains(u"z.B. *.exe;*.bat.\nLeeres Feld wirkt"_s));
    QVERIFY(h.get(u"ebNonfilterFolder"_s)->toolTip().contains(u"Leeres Feld = kein Filter!\n"_s));
}

// With the desktop's sans at 8 pt every caption is shown whole and ends before the
// next control of its row.
void TestOptionsPanel::captionsFitTheirRows_data()
{
    // The narrowest row resizes the panel to its own minimum width, which must exceed 700.
    QTest::addColumn<bool>("narrowest");
    QTest::newRow("as designed") << false;
    QTest::newRow("at its minimum width") << true;
}

void TestOptionsPanel::captionsFitTheirRows()
{
    QFETCH(bool, narrowest);
    Harness h;
    if (narrowest) {
        QVERIFY(h.panel->minimumWidth() > 700);
        // Only the panel shrinks; the window stays at 1000.
        h.panel->resize(h.panel->minimumWidth(), h.panel->height());
    }
    // A VxEdit's caption is placed as a widget of its own, so it enters the row separately from
    // the field.
    auto label = [&h](const char *edit) -> QWidget * {
        return h.get<VxEdit>(QString::fromLatin1(edit))->label();
    };
    auto c = [&h](const char *name) { return h.get(QString::fromLatin1(name)); };
    // Each inner list is one visual row from left to right; VxLabel1 appears in the first two rows
    // and Bevel1, the vertical divider, in the lower four because each spans several rows.
    const QList<QList<QWidget *>> rows = {
        {c("VxLabel1"), c("cbSelected"), c("cbAttributes"), c("cbResetArchive"), c("cbOneHour"),
         c("cbKeepVersions"), c("Label1"), c("BtnUpDown")},
        {c("VxLabel1"), c("cbDelete"), c("cbPaperbin"), c("cbStopAfterDel"),
         c("cbStopAfterDelEver"), c("cbDeleteVersions"), c("cbTwoWayMemory")},
        {c("cbFiles"), c("cbOverwrite"), c("cbVerifyCopies"), c("BtnVersions"), c("Bevel1"), c("cbFolders"),
         c("cbFolderCreate")},
        {c("SpeedButton1"), c("cbFileAttrA"), c("cbFileAttrR"), c("cbFileAttrH"), c("cbFileAttrS"),
         c("cbFileAttrC"), c("cbAllFiAttr"), c("Bevel1"), c("SpeedButton2"), c("cbFolderAttrA"),
         c("cbFolderAttrR"), c("cbFolderAttrH"), c("cbFolderAttrS"), c("cbFolderAttrC"),
         c("cbAllFoAttr")},
        {label("ebFilterFile"), c("ebFilterFile"), c("cbAll1"), c("Bevel1"), label("ebFilterFolder"),
         c("ebFilterFolder"), c("cbAll2")},
        {label("ebNonfilterFile"), c("ebNonfilterFile"), c("cbAll3"), c("Bevel1"),
         label("ebNonfilterFolder"), c("ebNonfilterFolder"), c("cbAll4")},
    };
    for (const QList<QWidget *> &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            QVERIFY(row[i]);
            // Each control lies entirely within the panel's width.
            QVERIFY2(row[i]->x() >= 0 && row[i]->geometry().right() < h.panel->width(),
                     qPrintable(row[i]->objectName()));
            if (i > 0)
                QVERIFY2(row[i - 1]->geometry().right() < row[i]->x(),
                         qPrintable(row[i - 1]->objectName() + u" runs into "_s
                                    + row[i]->objectName()));
            // Only QLabels are checked here; check box widths are covered by controlsAsDesigned.
            if (auto *text = qobject_cast<QLabel *>(row[i]))
                QVERIFY2(text->width() >= text->sizeHint().width(), qPrintable(text->text()));
        }
    }
    // The filter fields' captions start in one column per side.
    QCOMPARE(label("ebFilterFile")->x(), label("ebNonfilterFile")->x());
    QCOMPARE(label("ebFilterFolder")->x(), label("ebNonfilterFolder")->x());
    // Captions need more room than designed: bold captions by up to 20 pixels.
    QVERIFY(h.get(u"cbFolderCreate"_s)->width() > 146);
    QVERIFY(h.get(u"cbSelected"_s)->width() > 139);
}

// Fonts and colours are derived from the window's font and the panel's palette.
void TestOptionsPanel::fontsFollowTheWindow()
{
    Harness h;
    const QFont base = h.window.font();
    // The panel sets no font of its own and inherits the window's.
    QCOMPARE(h.panel->font(), base);
    auto fontOf = [&h](const char *name) { return h.get(QString::fromLatin1(name))->font(); };
    QVERIFY(fontOf("VxLabel1").bold());
    // Bold and two points larger: 8 pt gives 10 pt here, and 10 pt gives 12 pt after the change
    // below.
    QCOMPARE(fontOf("VxLabel1").pointSize(), base.pointSize() + 2);
    for (const char *bold : {"cbFiles", "cbOverwrite", "cbFolders", "cbFolderCreate", "cbOneHour",
                             "cbDelete", "cbPaperbin", "cbStopAfterDel", "cbStopAfterDelEver"}) {
        QVERIFY2(fontOf(bold).bold(), bold);
        QCOMPARE(fontOf(bold).family(), base.family());
    }
    QVERIFY(!fontOf("cbSelected").bold());
    // The symbol buttons use 12 pt here, which is not the +2 of the heading.
    QCOMPARE(fontOf("BtnUpDown").pointSize(), 12);
    QCOMPARE(fontOf("SpeedButton1").pointSize(), 12);

    // Colours of the captions (and the ticks of the image boxes).
    auto colour = [&h](const char *name, QPalette::ColorRole role) {
        return h.get(QString::fromLatin1(name))->palette().color(QPalette::Active, role);
    };
    QCOMPARE(colour("cbOneHour", QPalette::WindowText), QColor(Qt::blue));
    // The Text role colours the tick of these boxes, so it is checked alongside the caption
    // colour.
    QCOMPARE(colour("cbOneHour", QPalette::Text), QColor(Qt::blue));
    QCOMPARE(colour("cbPaperbin", QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(colour("cbDelete", QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(colour("cbStopAfterDel", QPalette::WindowText), QColor(0, 0x80, 0));
    QCOMPARE(colour("cbStopAfterDelEver", QPalette::Text), QColor(Qt::green));
    QCOMPARE(colour("BtnUpDown", QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(colour("SpeedButton2", QPalette::ButtonText), QColor(0, 0x80, 0));
    // cbFiles keeps the panel's default text colour.
    QCOMPARE(colour("cbFiles", QPalette::WindowText), h.panel->palette().color(QPalette::WindowText));

    // A bigger window font: derived fonts and widths follow.
    const int oldWidth = h.get(u"cbFolderCreate"_s)->width();
    // The new window font reaches the children by inheritance; the panel must recompute its
    // derived fonts and widths when that happens.
    h.window.setFont(QFont(u"DejaVu Sans"_s, 10));
    QCOMPARE(fontOf("VxLabel1").pointSize(), 12);
    QVERIFY(fontOf("VxLabel1").bold());
    QCOMPARE(fontOf("cbFiles").pointSize(), 10);
    QVERIFY(fontOf("cbFiles").bold());
    QCOMPARE(fontOf("cbSelected").pointSize(), 10);
    QVERIFY(h.get(u"cbFolderCreate"_s)->width() > oldWidth);
    // After the font change the box is wider and still not narrower than its size hint.
    QVERIFY(h.get(u"cbFolderCreate"_s)->width() >= h.get(u"cbFolderCreate"_s)->sizeHint().width());
}

void TestOptionsPanel::optionBoxesEnable_data()
{
    // Names of the three main boxes to click off; all of them start ticked.
    QTest::addColumn<QStringList>("untick");
    QTest::newRow("all on") << QStringList();
    QTest::newRow("no missing files") << QStringList{u"cbFiles"_s};
    QTest::newRow("no files at all") << QStringList{u"cbFiles"_s, u"cbOverwrite"_s};
    QTest::newRow("only older files") << QStringList{u"cbFiles"_s, u"cbFolders"_s};
    QTest::newRow("no folders") << QStringList{u"cbFolders"_s};
    QTest::newRow("nothing") << QStringList{u"cbFiles"_s, u"cbOverwrite"_s, u"cbFolders"_s};
}

// The three main boxes decide which file-side and folder-side controls apply and
// whether anything can run.
void TestOptionsPanel::optionBoxesEnable()
{
    QFETCH(QStringList, untick);
    Harness h;
    // A filter with text, so its depth box would be enabled.
    QTest::keyClicks(h.get(u"ebFilterFile"_s), u"*.txt"_s);
    QTest::keyClicks(h.get(u"ebFilterFolder"_s), u"Temp*"_s);
    // One non-grey attribute per side, which would also enable that side's depth box.
    clickBox(h, u"cbFileAttrA"_s);
    clickBox(h, u"cbFolderAttrA"_s);
    for (const QString &name : untick)
        clickBox(h, name);
    // Four requests come first: one for each field's first keystroke (later keys ask nothing) and
    // one for each attribute click, then one more per untick.
    QCOMPARE(h.rulesRequested, 4 + untick.size());

    // The file side applies while either file box is on: "only older files" keeps cbOverwrite, so
    // files is true and folders is false.
    const bool files = !untick.contains(u"cbFiles"_s) || !untick.contains(u"cbOverwrite"_s);
    const bool folders = !untick.contains(u"cbFolders"_s);
    // The general boxes and all three sync directions need at least one side; the "nothing" row
    // turns them all off.
    const bool any = files || folders;
    QStringList fileSide = FileAttrBoxes + FileFilterControls;
    fileSide << u"cbAllFiAttr"_s << u"cbAll1"_s;
    QStringList folderSide = FolderAttrBoxes + FolderFilterControls;
    // cbFolderCreate belongs to the folder side.
    folderSide << u"cbAllFoAttr"_s << u"cbAll2"_s << u"cbFolderCreate"_s;
    for (const QString &name : std::as_const(fileSide))
        QVERIFY2(h.get(name)->isEnabled() == files, qPrintable(name));
    for (const QString &name : std::as_const(folderSide))
        QVERIFY2(h.get(name)->isEnabled() == folders, qPrintable(name));
    for (const char *name : {"cbSelected", "cbAttributes", "cbResetArchive"})
        QVERIFY2(h.get(QString::fromLatin1(name))->isEnabled() == any, name);
    // Taken from the rerun answering the last click; no selection is set and cbSelected is off, so
    // only the boxes matter.
    QCOMPARE(h.buttons.leftToRight, any);
    QCOMPARE(h.buttons.rightToLeft, any);
    QCOMPARE(h.buttons.leftRightLeft, any);
    // Empty filters keep their depth box off whatever applies.
    QVERIFY(!h.get(u"cbAll3"_s)->isEnabled());
    QVERIFY(!h.get(u"cbAll4"_s)->isEnabled());
    // The rules only enable: states stay.
    for (const QString &name : untick)
        QVERIFY(!h.get<QCheckBox>(name)->isChecked());
    // cbAttributes is ticked and enabled only when something applies, yet its tick stays through
    // the disabling.
    QVERIFY(h.get<QCheckBox>(u"cbAttributes"_s)->isChecked());
    QVERIFY(h.get<VxEdit>(u"ebFilterFile"_s)->isChecked());
}

void TestOptionsPanel::selectedNeedsSourceSelection_data()
{
    QTest::addColumn<bool>("selectedOnly");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("leftToRight");
    QTest::addColumn<bool>("rightToLeft");
    // With cbSelected on, each direction needs a selection on its source side: left for
    // left-to-right, right for right-to-left, both for the round trip.
    QTest::newRow("all entries") << false << false << false << true << true;
    QTest::newRow("selected, none chosen") << true << false << false << false << false;
    QTest::newRow("selected, left chosen") << true << true << false << true << false;
    QTest::newRow("selected, right chosen") << true << false << true << false << true;
    QTest::newRow("selected, both chosen") << true << true << true << true << true;
}

void TestOptionsPanel::selectedNeedsSourceSelection()
{
    QFETCH(bool, selectedOnly);
    QFETCH(bool, left);
    QFETCH(bool, right);
    QFETCH(bool, leftToRight);
    QFETCH(bool, rightToLeft);
    Harness h;
    if (selectedOnly)
        clickBox(h, u"cbSelected"_s);
    // Ticking cbSelected asks for the rules once; without the click nothing asks.
    QCOMPARE(h.rulesRequested, selectedOnly ? 1 : 0);
    // The window runs the rules again when a list's selection changes.
    h.leftSelected = left;
    h.rightSelected = right;
    // Same path as the window's answer to a selection change.
    h.rerun();
    QCOMPARE(h.buttons.leftToRight, leftToRight);
    QCOMPARE(h.buttons.rightToLeft, rightToLeft);
    QCOMPARE(h.buttons.leftRightLeft, leftToRight && rightToLeft);
}

// cbResetArchive depends on cbAttributes and is handled inside the panel without asking the
// window.
void TestOptionsPanel::attributesEnableResetArchive()
{
    Harness h;
    auto *reset = h.get<QCheckBox>(u"cbResetArchive"_s);
    clickBox(reset);
    QVERIFY(reset->isChecked());
    clickBox(h, u"cbAttributes"_s);
    QVERIFY(!reset->isEnabled());
    // Disabling keeps the tick; effectiveResetArchive then reads false because the box no longer
    // applies.
    QVERIFY(reset->isChecked());
    // Neither box asks for the rules.
    QCOMPARE(h.rulesRequested, 0);
    QVERIFY(!h.options().effectiveResetArchive());
    clickBox(h, u"cbAttributes"_s);
    QVERIFY(reset->isEnabled());
    // A rules run from the window does not override the panel's own enabling.
    h.rerun();
    QVERIFY(reset->isEnabled());
}

void TestOptionsPanel::filterTextTicksItsBox_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("depth");
    QTest::newRow("ebFilterFile") << u"ebFilterFile"_s << u"cbAll1"_s;
    QTest::newRow("ebFilterFolder") << u"ebFilterFolder"_s << u"cbAll2"_s;
    QTest::newRow("ebNonfilterFile") << u"ebNonfilterFile"_s << u"cbAll3"_s;
    QTest::newRow("ebNonfilterFolder") << u"ebNonfilterFolder"_s << u"cbAll4"_s;
}

void TestOptionsPanel::filterTextTicksItsBox()
{
    QFETCH(QString, edit);
    QFETCH(QString, depth);
    Harness h;
    auto *field = h.get<VxEdit>(edit);
    auto *depthBox = h.get<QCheckBox>(depth);
    // An empty filter keeps its depth box disabled.
    QVERIFY(!depthBox->isEnabled());

    // The first key ticks the field's box, enables the depth box and asks for the rules once.
    QTest::keyClick(field, Qt::Key_Asterisk);
    QVERIFY(field->isChecked());
    QVERIFY(depthBox->isEnabled());
    QCOMPARE(h.rulesRequested, 1);
    QTest::keyClicks(field, u".txt"_s);
    QCOMPARE(h.rulesRequested, 1); // the box was ticked already
    // Ticking the depth box asks for no rules.
    clickBox(depthBox);
    QVERIFY(depthBox->isChecked());

    // The user unticks the box by hand: the text stays, the depth box goes off.
    clickBox(field->checkBox());
    QVERIFY(!field->isChecked());
    QCOMPARE(field->text(), u"*.txt"_s);
    QVERIFY(!depthBox->isEnabled());
    clickBox(field->checkBox());
    QVERIFY(depthBox->isEnabled());

    // The X button clears the text and unticks the box, which disables the depth box.
    QTest::mouseClick(field->button(), Qt::LeftButton);
    QVERIFY(field->text().isEmpty());
    QVERIFY(!field->isChecked());
    QVERIFY(!depthBox->isEnabled());
    QVERIFY(depthBox->isChecked()); // disabled, not changed
    // Four requests: the first key, the manual untick, the re-tick and the clear.
    QCOMPARE(h.rulesRequested, 4);
}

void TestOptionsPanel::attributeBoxCycle_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("index");
    for (int i = 0; i < 5; ++i) {
        QTest::newRow(qPrintable(FileAttrBoxes[i])) << FileAttrBoxes[i] << false << i;
        QTest::newRow(qPrintable(FolderAttrBoxes[i])) << FolderAttrBoxes[i] << true << i;
    }
}

// A click steps grey -> unchecked -> checked -> grey; the option follows: 2, 0, 1, 2.
void TestOptionsPanel::attributeBoxCycle()
{
    QFETCH(QString, box);
    QFETCH(bool, folder);
    QFETCH(int, index);
    Harness h;
    auto *control = h.get<QCheckBox>(box);
    // Reads through fillOptions every time; index picks the attribute in A, R, H, S, C order.
    auto value = [&h, folder, index] {
        const SyncOptions o = h.options();
        const std::array<int, 5> files = {o.AttrFiA, o.AttrFiR, o.AttrFiH, o.AttrFiS, o.AttrFiC};
        const std::array<int, 5> folders = {o.AttrFoA, o.AttrFoR, o.AttrFoH, o.AttrFoS, o.AttrFoC};
        return folder ? folders[index] : files[index];
    };
    QCOMPARE(value(), int(SyncOptions::Grey));
    // Four clicks from grey: unchecked, checked, grey, unchecked; the last step proves the cycle
    // wraps round.
    const QList<QPair<Qt::CheckState, int>> steps = {{Qt::Unchecked, SyncOptions::Unchecked},
                                                     {Qt::Checked, SyncOptions::Checked},
                                                     {Qt::PartiallyChecked, SyncOptions::Grey},
                                                     {Qt::Unchecked, SyncOptions::Unchecked}};
    int clicks = 0;
    for (const auto &[state, expected] : steps) {
        clickBox(control);
        ++clicks;
        QCOMPARE(control->checkState(), state);
        QCOMPARE(value(), expected);
        // Each click asks for the rules exactly once.
        QCOMPARE(h.rulesRequested, clicks);
    }
    // The keyboard steps the same way.
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Space);
    QCOMPARE(control->checkState(), Qt::Checked);
}

void TestOptionsPanel::greyAllAttributes_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("button");
    QTest::newRow("files") << FileAttrBoxes << u"cbAllFiAttr"_s << u"SpeedButton1"_s;
    QTest::newRow("folders") << FolderAttrBoxes << u"cbAllFoAttr"_s << u"SpeedButton2"_s;
}

// All five grey disables the depth box; any other state enables it; the square button
// greys the five in order, each change running the rules.
void TestOptionsPanel::greyAllAttributes()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, depth);
    QFETCH(QString, button);
    Harness h;
    // It starts disabled because all five boxes start grey.
    auto *depthBox = h.get(depth);
    QVERIFY(!depthBox->isEnabled());

    // A single box leaving grey is enough to enable the depth box.
    clickBox(h, boxes[1]); // unchecked
    QVERIFY(depthBox->isEnabled());
    clickBox(h, boxes[1]); // checked
    QVERIFY(depthBox->isEnabled());
    clickBox(h, boxes[1]); // grey again
    QVERIFY(!depthBox->isEnabled());

    // Leaves boxes[1] unchecked, boxes[3] checked after two clicks and boxes[4] unchecked;
    // boxes[0] and boxes[2] stay grey.
    clickBox(h, boxes[1]);
    clickBox(h, boxes[3]);
    clickBox(h, boxes[3]);
    clickBox(h, boxes[4]);
    QVERIFY(depthBox->isEnabled());
    const int before = h.rulesRequested;
    // Connected only now, so only the reset is recorded; boxes already grey emit nothing.
    QStringList order;
    for (const QString &name : boxes)
        connect(h.get<QCheckBox>(name), &QCheckBox::stateChanged, this,
                [&order, name] { order << name; });
    QTest::mouseClick(h.get(button), Qt::LeftButton);
    // Only the three non-grey boxes change, in index order.
    QCOMPARE(order, (QStringList{boxes[1], boxes[3], boxes[4]}));
    // Each changed box asks for the rules once.
    QCOMPARE(h.rulesRequested, before + 3);
    for (const QString &name : boxes)
        QCOMPARE(h.get<QCheckBox>(name)->checkState(), Qt::PartiallyChecked);
    QVERIFY(!depthBox->isEnabled());
}

// The warning comes every time deleting without the trash is clicked into place, and
// never while the trash is on.
void TestOptionsPanel::deleteWarningEveryTime()
{
    Harness h;
    // The exact text the panel must pass to the hook, read from the message table.
    const QString warning = MessageTable::text(1058);
    // Delete with the trash on warns nothing and enables both sub-options.
    clickBox(h, u"cbDelete"_s);
    QVERIFY(h.get(u"cbPaperbin"_s)->isEnabled());
    QVERIFY(h.get(u"cbStopAfterDel"_s)->isEnabled());
    QCOMPARE(h.warnings.size(), 0);
    // Another option clicked while the trash is on brings no warning.
    clickBox(h, u"cbOneHour"_s);
    QCOMPARE(h.warnings.size(), 0);

    // Unticking the trash while delete is on warns once, and the box stays unticked.
    clickBox(h, u"cbPaperbin"_s);
    QCOMPARE(h.warnings, QStringList{warning});
    QVERIFY(!h.get<QCheckBox>(u"cbPaperbin"_s)->isChecked());
    // Delete off disables the trash box without warning and without re-ticking it.
    clickBox(h, u"cbDelete"_s); // off: no warning
    QCOMPARE(h.warnings.size(), 1);
    QVERIFY(!h.get(u"cbPaperbin"_s)->isEnabled());
    QVERIFY(!h.get<QCheckBox>(u"cbPaperbin"_s)->isChecked());
    // Delete on again while the trash is off warns again.
    clickBox(h, u"cbDelete"_s);
    QCOMPARE(h.warnings.size(), 2);
    clickBox(h, u"cbDelete"_s);
    clickBox(h, u"cbDelete"_s);
    QCOMPARE(h.warnings.size(), 3);
    // With delete on and the trash off, even the unrelated cbOneHour click repeats the warning,
    // the fourth.
    clickBox(h, u"cbOneHour"_s);
    QCOMPARE(h.warnings, QStringList(4, warning));
    // The user's choice stands.
    const SyncOptions options = h.options();
    // The warning only informs; delete stays on and the trash stays off.
    QVERIFY(options.Delete);
    QVERIFY(!options.RecycleBin);

    // With the trash back on, further clicks warn nothing; the delete boxes never ask for the
    // rules.
    clickBox(h, u"cbPaperbin"_s);
    clickBox(h, u"cbOneHour"_s);
    QCOMPARE(h.warnings.size(), 4);
    QCOMPARE(h.rulesRequested, 0);
}

// Without setDeleteWarning the panel shows a modal QMessageBox instead.
void TestOptionsPanel::defaultDeleteWarningIsABox()
{
    QWidget window;
    auto *panel = new OptionsPanel(&window);
    // The font is set on the panel directly, since no Harness is used here.
    panel->setFont(QFont(u"DejaVu Sans"_s, 8));
    window.show();
    auto *deleteBox = qobject_cast<QCheckBox *>(panel->control(u"cbDelete"_s));
    auto *trashBox = qobject_cast<QCheckBox *>(panel->control(u"cbPaperbin"_s));
    clickBox(deleteBox);

    QString caption, text;
    QStringList buttons;
    int shown = 0;
    // The zero timer fires inside the box's modal event loop, after clickBox has started it; the
    // lambda inspects the box and closes it, which lets clickBox return.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        ++shown;
        caption = box->windowTitle();
        text = box->text();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // The first and only button is the default one.
        QCOMPARE(box->defaultButton(), box->buttons().constFirst());
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // Ends the modal loop; without this click the test would block.
        box->defaultButton()->click();
    });
    clickBox(trashBox);
    // Exactly one box per warning.
    QCOMPARE(shown, 1);
    QCOMPARE(caption, u"Ordovix"_s);
    QCOMPARE(text, MessageTable::text(1058));
    QCOMPARE(buttons, QStringList{u"OK"_s});
    // As with the hook, the trash box stays unticked after the warning.
    QVERIFY(!trashBox->isChecked());
}

// cbStopAfterDelEver needs both cbDelete and cbStopAfterDel on.
void TestOptionsPanel::stopAfterDelEverNeedsBoth()
{
    Harness h;
    auto *pause = h.get<QCheckBox>(u"cbStopAfterDel"_s);
    auto *ever = h.get<QCheckBox>(u"cbStopAfterDelEver"_s);
    // A click on the disabled box changes nothing.
    clickBox(ever);
    QVERIFY(!ever->isChecked());
    clickBox(h, u"cbDelete"_s);
    QVERIFY(pause->isEnabled());
    QVERIFY(!ever->isEnabled());
    clickBox(ever);
    QVERIFY(!ever->isChecked());

    clickBox(pause);
    QVERIFY(ever->isEnabled());
    clickBox(ever);
    QVERIFY(ever->isChecked());
    QVERIFY(h.options().effectiveStopAfterDelEver());
    // Pause off disables "immer" but keeps its tick.
    clickBox(pause);
    QVERIFY(!ever->isEnabled());
    QVERIFY(ever->isChecked());
    clickBox(pause);
    clickBox(h, u"cbDelete"_s);
    QVERIFY(!pause->isEnabled());
    QVERIFY(!ever->isEnabled());
    // Once delete is off the effective value is false, whatever the stored tick.
    QVERIFY(!h.options().effectiveStopAfterDelEver());
}

void TestOptionsPanel::foldingHidesLowerRows()
{
    Harness h;
    // Records each foldedChanged with its folded argument.
    QSignalSpy folded(h.panel, &OptionsPanel::foldedChanged);
    auto *fold = h.get<QToolButton>(u"BtnUpDown"_s);
    auto *label = h.get<QLabel>(u"Label1"_s);
    // The controls of the first two rows, which stay visible and must fit within the folded
    // height.
    const QStringList upper = {u"VxLabel1"_s,   u"cbSelected"_s, u"cbAttributes"_s,
                               u"cbResetArchive"_s, u"cbOneHour"_s, u"Label1"_s,
                               u"BtnUpDown"_s,  u"cbDelete"_s,  u"cbPaperbin"_s,
                               u"cbStopAfterDel"_s, u"cbStopAfterDelEver"_s, u"cbKeepVersions"_s,
                               u"cbDeleteVersions"_s, u"cbTwoWayMemory"_s};
    // 145 is the unfolded height the harness applied.
    QCOMPARE(h.panel->height(), 145);
    QVERIFY(!h.panel->isFolded());
    QCOMPARE(fold->accessibleName(), u"Optionenfeld verkleinern"_s);

    QTest::mouseClick(fold, Qt::LeftButton);
    QVERIFY(h.panel->isFolded());
    // Checked means unfolded, so folding unchecks the button.
    QVERIFY(!fold->isChecked());
    QCOMPARE(folded.size(), 1);
    QCOMPARE(folded.at(0).at(0).toBool(), true);
    QCOMPARE(h.panel->height(), 45);
    // The maximum height is capped too, so no layout can stretch the folded panel.
    QCOMPARE(h.panel->maximumHeight(), 45);
    QCOMPARE(fold->text(), u"\u25BC"_s);
    QCOMPARE(fold->accessibleName(), u"Optionenfeld vergrößern"_s);
    QCOMPARE(label->text(), MessageTable::text(1077));
    QCOMPARE(label->text(), u"Mehr..."_s);
    // Every direct child is visible exactly when it belongs to the upper rows.
    for (QWidget *control : h.panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const bool stays = upper.contains(control->objectName());
        QVERIFY2(control->isVisible() == stays, qPrintable(control->objectName()));
        if (stays)
            QVERIFY(control->geometry().bottom() < 45);
    }
    // The caption of a hidden filter field hides with it.
    QCOMPARE(h.get<VxEdit>(u"ebFilterFile"_s)->label()->isVisible(), false);

    // Unfolding from code emits the same signal as a click.
    h.panel->setFolded(false);
    QCOMPARE(folded.size(), 2);
    QCOMPARE(folded.at(1).at(0).toBool(), false);
    QVERIFY(fold->isChecked());
    QCOMPARE(h.panel->height(), 145);
    QCOMPARE(label->text(), u"Weniger..."_s);
    QCOMPARE(fold->text(), u"\u25B2"_s);
    for (QWidget *control : h.panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    // Setting the current state again emits nothing.
    h.panel->setFolded(false);
    QCOMPARE(folded.size(), 2);
}

void TestOptionsPanel::layoutFollowsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("foldedWhileResized");
    QTest::newRow("1000") << 1000 << false;
    QTest::newRow("1001 folded") << 1001 << true;
    QTest::newRow("1600") << 1600 << false;
    QTest::newRow("1600 folded") << 1600 << true;
}

// The right column hangs at half the width; the left column and the top rows stay.
void TestOptionsPanel::layoutFollowsWidth()
{
    QFETCH(int, width);
    QFETCH(bool, foldedWhileResized);
    // Built at 1200 and then resized, so the fixed positions recorded at 1200 must survive the
    // resize.
    Harness h(1200);
    QList<QPair<QString, QPoint>> fixed;
    for (const char *name : {"VxLabel1", "cbSelected", "cbAttributes", "cbResetArchive", "cbOneHour",
                             "cbDelete", "cbPaperbin", "cbStopAfterDel", "cbStopAfterDelEver",
                             "Bevel2", "cbFiles", "cbOverwrite", "SpeedButton1", "cbFileAttrA",
                             "cbFileAttrC", "cbAllFiAttr", "ebFilterFile", "ebNonfilterFile"})
        fixed.append({QString::fromLatin1(name), h.get(QString::fromLatin1(name))->pos()});

    // Folding before the resize and unfolding after it checks that the hidden rows are laid out on
    // unfold as well.
    if (foldedWhileResized)
        h.panel->setFolded(true);
    h.panel->resize(width, h.panel->height());
    if (foldedWhileResized)
        h.panel->setFolded(false);

    const int w = width;
    // Integer half: 1001 gives 500.
    const int half = w / 2;
    auto left = [&h](const char *name) { return h.get(QString::fromLatin1(name))->x(); };
    auto right = [&h](const char *name) {
        const QWidget *control = h.get(QString::fromLatin1(name));
        return control->x() + control->width();
    };
    for (const auto &[name, pos] : std::as_const(fixed))
        QCOMPARE(h.get(name)->pos(), pos);
    // The fold button keeps a 5-pixel right margin and the label a 5-pixel gap before it.
    QCOMPARE(right("BtnUpDown"), w - 5);
    QCOMPARE(right("Label1"), left("BtnUpDown") - 5);
    QCOMPARE(left("Bevel1"), half);
    QCOMPARE(h.get(u"Bevel2"_s)->width(), w - 10);
    // The left depth boxes end 5 pixels before the middle; at 1600 that is 795.
    QCOMPARE(right("cbAll1"), half - 5);
    QCOMPARE(right("cbAll3"), half - 5);
    QCOMPARE(right("ebFilterFile"), left("cbAll1") - 5);
    QCOMPARE(right("ebNonfilterFile"), left("cbAll3") - 5);
    // The folder column mostly repeats the file column's x offsets shifted by half; at 1600
    // cbFolders is at 810 and the attribute boxes at 895, 930, 965, 1000, 1035.
    QCOMPARE(left("cbFolders"), half + 10);
    QCOMPARE(left("cbFolderCreate"), half + 130);
    QCOMPARE(left("SpeedButton2"), half + 60);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(h.get(FolderAttrBoxes[i])->x(), half + 95 + 35 * i);
    QCOMPARE(left("cbAllFoAttr"), half + 275);
    // The right depth boxes hug the right margin, and each filter field stretches from half + 95
    // up to 5 pixels before its depth box.
    QCOMPARE(right("cbAll2"), w - 5);
    QCOMPARE(right("cbAll4"), w - 5);
    QCOMPARE(left("ebFilterFolder"), half + 95);
    QCOMPARE(left("ebNonfilterFolder"), half + 95);
    QCOMPARE(right("ebFilterFolder"), left("cbAll2") - 5);
    QCOMPARE(right("ebNonfilterFolder"), left("cbAll4") - 5);
    // The field's caption follows the field.
    auto *folderFilter = h.get<VxEdit>(u"ebFilterFolder"_s);
    QVERIFY(folderFilter->label()->geometry().right() < folderFilter->x());
    // The label stays on the right side of the divider.
    QVERIFY(folderFilter->label()->x() > half);
}

void TestOptionsPanel::optionsRoundTrip_data()
{
    QTest::addColumn<SyncOptions>("options");
    QTest::newRow("defaults") << SyncOptions();

    // Many panel fields are moved off their defaults, including both states of the attribute
    // boxes.
    SyncOptions changed;
    changed.Files = false;
    changed.Overwrite = false;
    changed.Folders = false;
    changed.CreateFolders = false;
    changed.Selected = true;
    changed.CopyAttributes = false;
    changed.ResetArchive = true;
    changed.OneHour = true;
    changed.Delete = true;
    changed.RecycleBin = false;
    changed.StopAfterDel = true;
    changed.StopAfterDelEver = true;
    changed.TwoWayMemory = true;
    changed.AttrFiA = SyncOptions::Checked;
    changed.AttrFiR = SyncOptions::Unchecked;
    changed.AttrFiS = SyncOptions::Checked;
    changed.AttrFiC = SyncOptions::Unchecked;
    changed.AttrFiAll = true;
    changed.AttrFoR = SyncOptions::Checked;
    changed.AttrFoH = SyncOptions::Unchecked;
    changed.AttrFoAll = true;
    // A stored check wins over the text: a text with the box off, a box on with no text.
    changed.FilterFile = u"*.txt;*.doc"_s;
    changed.FilterFileOn = false;
    changed.FilterFileAll = true;
    changed.FilterFolderOn = true;
    changed.FilterFolderAll = true;
    changed.NonfilterFile = u"*.bak"_s;
    changed.NonfilterFileOn = true;
    changed.NonfilterFolder = u"Temp*"_s;
    changed.NonfilterFolderOn = true;
    changed.NonfilterFolderAll = true;
    QTest::newRow("every field changed") << changed;

    // A copy of changed with both sides on again, all file attributes grey, the file filter on
    // with its text, and a folder filter text whose box is off.
    SyncOptions mixed = changed;
    mixed.Files = true;
    mixed.Folders = true;
    mixed.AttrFiA = mixed.AttrFiR = mixed.AttrFiH = mixed.AttrFiS = mixed.AttrFiC = SyncOptions::Grey;
    mixed.FilterFileOn = true;
    mixed.FilterFolder = u"Win*"_s;
    mixed.FilterFolderOn = false;
    QTest::newRow("mixed") << mixed;
}

// setOptions then fillOptions gives back every field of the panel, asks nothing, runs
// no rules and leaves the toolbar's fields alone.
void TestOptionsPanel::optionsRoundTrip()
{
    QFETCH(SyncOptions, options);
    Harness h;
    auto *files = h.get(u"cbFiles"_s);
    // Focus on cbFiles so that the test can check setOptions does not move focus.
    h.window.activateWindow();
    files->setFocus();
    // Waits until the window is active, since focusWidget can be null before that.
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    QCOMPARE(QApplication::focusWidget(), files);

    h.panel->setOptions(options);
    QCOMPARE(h.warnings.size(), 0);
    QCOMPARE(h.rulesRequested, 0);
    // Filling every control emits optionsChanged exactly once.
    QCOMPARE(h.changes, 1);
    QCOMPARE(QApplication::focusWidget(), files);

    // Fields of the toolbar, not the panel's.
    auto setToolbarFields = [](SyncOptions &o) {
        o.Test = o.NoProtokoll = o.AutoProtokoll = o.AskLast = o.AskFull = true;
        o.LogProtokoll = 3;
        o.AfterSyncAction = 2;
    };
    SyncOptions read;
    setToolbarFields(read);
    h.panel->fillOptions(read);
    SyncOptions expected = options;
    setToolbarFields(expected);
    // Any panel field lost in the round trip makes this comparison fail.
    QCOMPARE(read, expected);

    // The delete sub-options are enabled with the boxes; the rules are the caller's.
    QCOMPARE(h.get(u"cbPaperbin"_s)->isEnabled(), options.Delete);
    QCOMPARE(h.get(u"cbStopAfterDelEver"_s)->isEnabled(), options.Delete && options.StopAfterDel);
    // The window's rules apply only after a rerun; with no selection, a direction needs some copy
    // kind on and cbSelected off.
    h.rerun();
    QCOMPARE(h.buttons.leftToRight,
             (options.Files || options.Overwrite || options.Folders) && !options.Selected);
    // The first depth box needs the file side and its filter's stored tick, even when the filter
    // text is empty.
    QCOMPARE(h.get(u"cbAll1"_s)->isEnabled(),
             (options.Files || options.Overwrite) && options.FilterFileOn);
}

void TestOptionsPanel::optionsChangedFromClicksAndCode()
{
    Harness h;
    clickBox(h, u"cbResetArchive"_s);
    QCOMPARE(h.changes, 1);
    clickBox(h, u"cbAll1"_s); // disabled: nothing happens
    QCOMPARE(h.changes, 1);
    // One keystroke may change both the text and the tick, hence at least one more signal rather
    // than exactly one.
    QTest::keyClick(h.get(u"ebFilterFile"_s), Qt::Key_A);
    QVERIFY(h.changes >= 2);
    const int afterTyping = h.changes;
    clickBox(h, u"cbAll1"_s);
    QCOMPARE(h.changes, afterTyping + 1);
    // A change made in code emits the signal just like a click, once.
    h.get<QCheckBox>(u"cbFiles"_s)->setChecked(false);
    QCOMPARE(h.changes, afterTyping + 2);
    // Setting text from code ticks the field's box just as typing does.
    h.get<VxEdit>(u"ebFilterFolder"_s)->setText(u"x"_s);
    QVERIFY(h.changes > afterTyping + 2);
    QVERIFY(h.options().FilterFolderOn);
    // Folding is no option.
    const int beforeFold = h.changes;
    h.panel->setFolded(true);
    QCOMPARE(h.changes, beforeFold);
}

// The version and verification controls: they are present, off by default and enabled by the copy
// and delete options.
void TestOptionsPanel::safetyNetControls()
{
    Harness h;
    auto *keep = h.get<QCheckBox>(u"cbKeepVersions"_s);
    auto *toVersions = h.get<QCheckBox>(u"cbDeleteVersions"_s);
    auto *verify = h.get<QCheckBox>(u"cbVerifyCopies"_s);
    auto *bin = h.get<QCheckBox>(u"cbPaperbin"_s);
    auto *versions = h.get<QToolButton>(u"BtnVersions"_s);
    for (QWidget *control : std::initializer_list<QWidget *>{keep, toVersions, verify, versions}) {
        QVERIFY(!control->accessibleName().isEmpty());
        QVERIFY(!control->toolTip().isEmpty());
        QVERIFY(control->isVisible());
    }
    // Off by default; versions only where something is replaced or deleted.
    QVERIFY(!keep->isChecked() && !toVersions->isChecked() && !verify->isChecked());
    QVERIFY(keep->isEnabled());
    // Deleting into the versions needs delete on and versions kept.
    QVERIFY(!toVersions->isEnabled());
    QVERIFY(verify->isEnabled());

    clickBox(h, u"cbDelete"_s);
    QVERIFY(!toVersions->isEnabled()); // not without versions
    clickBox(keep);
    QVERIFY(toVersions->isEnabled());
    clickBox(toVersions);
    QVERIFY(!bin->isEnabled()); // deleted items go to the versions, not the trash
    SyncOptions o = h.options();
    // With delete-to-versions on, the effective trash setting is off.
    QVERIFY(o.effectiveDeleteToVersions());
    QVERIFY(!o.effectiveRecycleBin());
    QVERIFY(h.warnings.isEmpty());

    // Without the trash and without versions: the warning, as before.
    clickBox(toVersions);
    QVERIFY(bin->isEnabled());
    // Trash off with versions off brings the usual warning.
    clickBox(bin);
    QCOMPARE(h.warnings.size(), 1);
    clickBox(toVersions); // into the versions again: nothing is lost, no warning
    QCOMPARE(h.warnings.size(), 1);

    // Nothing copied, nothing to verify; nothing replaced or deleted, nothing to keep.
    clickBox(h, u"cbDelete"_s);
    clickBox(h, u"cbFiles"_s);
    clickBox(h, u"cbOverwrite"_s);
    QVERIFY(!verify->isEnabled());
    QVERIFY(!keep->isEnabled());
    QVERIFY(!toVersions->isEnabled());

    // The folder and limits come and go with the options; the hint tells them.
    o = h.options();
    o.VersionsFolder = u"/mnt/alt"_s;
    o.VersionsDays = 30;
    h.panel->setOptions(o);
    QVERIFY(keep->toolTip().contains(u"/mnt/alt"_s));
    QVERIFY(keep->toolTip().contains(u"30 Tage"_s));
    // The folder is trimmed; the second argument lands in VersionsDays and the third in
    // VersionsRuns.
    h.panel->setVersionSettings(u" /mnt/other "_s, 0, 5);
    QCOMPARE(h.options().VersionsFolder, u"/mnt/other"_s);
    QCOMPARE(h.options().VersionsRuns, 5);
    QCOMPARE(h.options().VersionsDays, 0);

    // Their places in the rows: captionsFitTheirRows.
    int requests = 0;
    // Each click on the versions button emits versionsRequested once.
    QObject::connect(h.panel, &OptionsPanel::versionsRequested, h.panel, [&requests] { ++requests; });
    QTest::mouseClick(versions, Qt::LeftButton);
    QCOMPARE(requests, 1);
}

// Supplies main for this test class; the moc include provides the meta-object for the Q_OBJECT
// class defined in this file.
ORDOVIX_WIDGET_TEST_MAIN(TestOptionsPanel)
#include "tst_optionspanel.moc"
