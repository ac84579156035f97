/*
 * Tests the line edit VxEdit in a shown window. They cover forbidden characters for typing,
 * pasting and dropping, and the incorrectKey signal that may let a refused key through. They also
 * cover the Enter, Escape and Ctrl+Enter signals and the optional check box, button and label,
 * including their layout and how they follow and disable with the field. Accessible names are
 * taken from the label. Each test builds a fresh Form and waits until its window is active so key
 * events reach the field. The parts exist only while shown: their accessors return null before
 * being shown and after being hidden.
 */
#include "testmain.h"
#include "vxedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The path-box characters; the typed text "a*b|" holds two of them, * and |.
const QString pathKeys = u"<>\"/|*?"_s;

// A field in a shown window, with the parent the label lives in.
struct Form
{
    QWidget window;
    // Built after window because of declaration order, so &window is valid here. The window, as
    // its parent, deletes it.
    VxEdit *edit = new VxEdit(&window);

    Form()
    {
        window.resize(400, 200);
        // The 95, 50, 200 x 24 geometry is the basis of every label position computed in
        // labelPosition and labelFollowsField.
        edit->setGeometry(95, 50, 200, 24);
        window.show();
        window.activateWindow();
    }
    // Key clicks need an active window. Returns false on timeout, which the tests fail through
    // QVERIFY.
    bool ready() { return QTest::qWaitForWindowActive(&window); }
};

// Where the text cursor is drawn (Qt's cursor rectangle is wider by 5 on each side).
int cursorX(const VxEdit *edit)
{
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

} // namespace

class TestVxEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedCharacters_data()
    {
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<bool>("acceptAnyway");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("refused");
        // In "handler accepts" the slot answers true, so the forbidden characters are inserted but
        // still reported.
        QTest::newRow("path box") << pathKeys << false << u"ab"_s << u"*|"_s;
        QTest::newRow("filter field") << QString() << false << u"a*b|"_s << QString();
        QTest::newRow("handler accepts") << pathKeys << true << u"a*b|"_s << u"*|"_s;
    }

    void typedCharacters()
    {
        QFETCH(QString, forbidden);
        QFETCH(bool, acceptAnyway);
        QFETCH(QString, expected);
        QFETCH(QString, refused);
        Form form;
        QVERIFY(form.ready());
        form.edit->setForbiddenKeys(forbidden);
        QString seen;
        // Each refused key arrives with accept preset to false. The slot's answer decides whether
        // it is inserted.
        connect(form.edit, &VxEdit::incorrectKey, form.edit, [&](QChar key, bool *accept) {
            QVERIFY(!*accept);
            seen += key;
            *accept = acceptAnyway;
        });
        // Sends one key event per character, in the order a, *, b, |.
        QTest::keyClicks(form.edit, u"a*b|"_s);
        QCOMPARE(form.edit->text(), expected);
        QCOMPARE(seen, refused);
    }

    // Clipboard text with a forbidden character is never pasted, whichever way.
    void paste_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain folder path") << u"home anna"_s << true;
        QTest::newRow("with a bar") << u"home|anna"_s << false;
        QTest::newRow("with a star") << u"*.txt"_s << false;
    }

    void paste()
    {
        QFETCH(QString, clipboard);
        QFETCH(bool, allowed);
        Form form;
        QVERIFY(form.ready());
        form.edit->setForbiddenKeys(pathKeys);
        QGuiApplication::clipboard()->setText(clipboard);
        // canPaste already reflects whether the clipboard holds a forbidden character.
        QCOMPARE(form.edit->canPaste(), allowed);
        const QString pasted = allowed ? clipboard : QString();

        // Three routes, Ctrl+V, Shift+Insert and paste(), must give the same result. The field is
        // cleared after each.
        QTest::keyClick(form.edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.edit->text(), pasted);
        form.edit->clear();
        QTest::keyClick(form.edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(form.edit->text(), pasted);
        form.edit->clear();
        form.edit->paste();
        QCOMPARE(form.edit->text(), pasted);
        form.edit->clear();

        // The context menu offers the paste only when allowed.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), form.edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form.edit, &menuEvent);
        QMenu *menu = nullptr;
        // The menu opens from the event, so the test waits until it is the active popup.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        // The paste entry is found by its object name.
        QAction *pasteAction = menu->findChild<QAction *>(u"edit-paste"_s);
        QVERIFY(pasteAction);
        QCOMPARE(pasteAction->isEnabled(), allowed);
        // Triggering it must change the text only in the allowed rows.
        pasteAction->trigger();
        menu->close();
        QCOMPARE(form.edit->text(), pasted);
        form.edit->clear();

        // Dragged text is refused already when it enters.
        QMimeData mime;
        mime.setText(clipboard);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Acceptance is decided already on entering.
        QApplication::sendEvent(form.edit, &enter);
        QCOMPARE(enter.isAccepted(), allowed);
        // The drop is sent even after a refused enter, and the field must stay empty then.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.edit, &drop);
        QCOMPARE(form.edit->text(), pasted);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("buttonShown");
        QTest::addColumn<bool>("buttonEnabled");
        QTest::addColumn<QString>("signal");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true << u"enter"_s;
        // The keypad key arrives as Key_Enter with KeypadModifier and still counts as Enter.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true << u"enter"_s;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true << true << u"escape"_s;
        // Ctrl+Enter acts as a button click only when the button is shown and enabled. Otherwise
        // it raises nothing, not even pressEnter.
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << true << u"button"_s;
        QTest::newRow("Ctrl+Enter, button disabled")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << false << QString();
        QTest::newRow("Ctrl+Enter, no button") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << true << QString();
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, buttonShown);
        QFETCH(bool, buttonEnabled);
        QFETCH(QString, signal);
        Form form;
        QVERIFY(form.ready());
        form.edit->setButtonVisible(buttonShown);
        if (buttonShown)
            form.edit->button()->setEnabled(buttonEnabled);
        QStringList seen;
        connect(form.edit, &VxEdit::pressEnter, form.edit, [&] { seen << u"enter"_s; });
        connect(form.edit, &VxEdit::pressEscape, form.edit, [&] { seen << u"escape"_s; });
        connect(form.edit, &VxEdit::buttonClicked, form.edit, [&] { seen << u"button"_s; });
        QTest::keyClick(form.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Exactly one named signal, or none, may be seen.
        QCOMPARE(seen, signal.isEmpty() ? QStringList() : QStringList{signal});
    }

    void checkBox()
    {
        Form form;
        QVERIFY(form.ready());
        QSignalSpy clicked(form.edit, &VxEdit::checkBoxClicked);

        // Hidden: the state is only stored.
        form.edit->setChecked(true);
        // While hidden, setChecked raises nothing and creates no box. The stored value appears
        // when the box is shown.
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!form.edit->checkBox());
        form.edit->setCheckBoxVisible(true);
        QVERIFY(form.edit->checkBox()->isChecked());

        // Shown: the same value raises nothing, a new one acts as a click does.
        QWidget other(&form.window);
        other.setFocusPolicy(Qt::StrongFocus);
        other.show();
        // Focus is moved away so the next checks can show that a new value brings it back to the
        // field.
        other.setFocus();
        form.edit->setChecked(true);
        QCOMPARE(clicked.count(), 0);
        form.edit->setChecked(false);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!form.edit->checkBox()->isChecked());
        QVERIFY(form.edit->hasFocus());

        other.setFocus();
        // The click toggles false to true, counts as the second signal and returns focus to the
        // field.
        QTest::mouseClick(form.edit->checkBox(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        QVERIFY(form.edit->isChecked());
        QVERIFY(form.edit->hasFocus());

        // A key typed on the box goes into the field.
        form.edit->checkBox()->setFocus();
        // The key moves focus to the field and its character is inserted there.
        QTest::keyClick(form.edit->checkBox(), Qt::Key_A);
        QVERIFY(form.edit->hasFocus());
        QCOMPARE(form.edit->text(), u"a"_s);
    }

    // Typed text never runs under the check box or the button.
    void textAreaBetweenParts()
    {
        Form form;
        QVERIFY(form.ready());
        form.edit->setCheckBoxVisible(true);
        form.edit->setButtonVisible(true);
        form.edit->setButtonWidth(16);
        const QRect box = form.edit->checkBox()->geometry();
        const QRect button = form.edit->button()->geometry();
        QCOMPARE(button.width(), 16);
        // The button is inset on the right by half the height difference. For example, a 20-pixel
        // button in the 24-pixel field would end 2 pixels in.
        QCOMPARE(button.right(), form.edit->rect().right() - (form.edit->height() - button.height()) / 2);
        QVERIFY(box.left() >= 0 && box.right() < button.left());
        QVERIFY(cursorX(form.edit) > box.right());
        // Two hundred wide letters are far wider than the 200-pixel field, so the text must
        // scroll.
        form.edit->setText(QString(200, u'W'));
        form.edit->end(false);
        form.edit->repaint(); // the field scrolls its text when painting
        QVERIFY(cursorX(form.edit) < button.left());
        form.edit->home(false);
        form.edit->repaint();
        QVERIFY(cursorX(form.edit) > box.right());

        form.edit->setButtonVisible(false);
        // Hiding the button deletes it and drops the right margin that kept text clear of it.
        QVERIFY(!form.edit->button());
        QCOMPARE(form.edit->textMargins().right(), 0);
    }

    void labelPosition_data()
    {
        QTest::addColumn<VxEdit::LabelPosition>("position");
        QTest::addColumn<QString>("left"); // l: label width, f: the field
        QTest::addColumn<QString>("top");  // h: label height
        using P = VxEdit::LabelPosition;
        // Numeric rows follow from the field and margin: 21 = 95 - 70 - 4, 299 = 95 + 200 + 4, 78
        // = 50 + 24 + 4, and 50 is the field top.
        QTest::newRow("left centre") << P::LeftCenter << u"21"_s << u"centre"_s;
        QTest::newRow("left top") << P::LeftTop << u"21"_s << u"50"_s;
        QTest::newRow("left bottom") << P::LeftBottom << u"21"_s << u"bottom"_s;
        QTest::newRow("top left") << P::TopLeft << u"95"_s << u"above"_s;
        QTest::newRow("top centre") << P::TopCenter << u"centred"_s << u"above"_s;
        QTest::newRow("bottom left") << P::BottomLeft << u"95"_s << u"78"_s;
        QTest::newRow("bottom centre") << P::BottomCenter << u"centred"_s << u"78"_s;
        QTest::newRow("right centre") << P::RightCenter << u"299"_s << u"centre"_s;
    }

    // Field at 95, 50, 200 x 24; label width 70, margin 4.
    void labelPosition()
    {
        QFETCH(VxEdit::LabelPosition, position);
        QFETCH(QString, left);
        QFETCH(QString, top);
        Form form;
        QVERIFY(form.ready());
        form.edit->setLabelText(u"Nur Dateien:"_s);
        form.edit->setLabelWidth(70);
        form.edit->setLabelPosition(position);
        form.edit->setLabelVisible(true);
        QLabel *label = form.edit->label();
        QVERIFY(label);
        // The label lives in the field's parent, not in the field, so it can sit outside the
        // field's rectangle.
        QCOMPARE(label->parentWidget(), &form.window);
        QVERIFY(label->isVisible());
        const int h = label->height();
        const int l = label->width();
        // The keywords become positions: centred = 95 + (200 - l) / 2, centre = 50 + (24 - h) / 2,
        // bottom = 74 - h, above = 50 - h - 4.
        const int x = left == u"centred"_s ? 95 + (200 - l) / 2 : left.toInt();
        const int y = top == u"centre"_s ? 50 + (24 - h) / 2
                    : top == u"bottom"_s ? 74 - h
                    : top == u"above"_s  ? 50 - h - 4
                                         : top.toInt();
        QCOMPARE(label->pos(), QPoint(x, y));

        // It follows the field.
        form.edit->move(form.edit->x() + 10, form.edit->y() + 20);
        QCOMPARE(label->pos(), QPoint(x + 10, y + 20));
    }

    void labelFollowsField()
    {
        Form form;
        QVERIFY(form.ready());
        form.edit->setLabelText(u"&Nur Dateien:"_s);
        form.edit->setLabelPosition(VxEdit::LabelPosition::LeftCenter);
        form.edit->setLabelVisible(true);
        QLabel *label = form.edit->label();
        // The ampersand marks a mnemonic, so the label's shortcut focuses the field.
        QCOMPARE(label->buddy(), form.edit);
        form.edit->resize(200, 40);
        // At height 40 the label is re-centred: y = 50 + (40 - h) / 2.
        QCOMPARE(label->y(), 50 + (40 - label->height()) / 2);
        QCOMPARE(label->x(), 95 - label->width() - 4);
        form.edit->hide();
        QVERIFY(label->isHidden());
        form.edit->show();
        QVERIFY(label->isVisible());
        form.edit->setEnabled(false);
        QVERIFY(!label->isEnabled());
        form.edit->setLabelMargin(-1); // refused
        form.edit->setLabelWidth(-5);  // refused
        // Both negative values were ignored, so the 4-pixel margin still holds.
        QCOMPARE(label->x(), 95 - label->width() - 4);
        form.edit->setLabelVisible(false);
        QVERIFY(!form.edit->label());
        // The label may be deleted later, so the test waits for the event loop until none is left.
        QTRY_VERIFY(form.window.findChildren<QLabel *>().isEmpty());
    }

    void disabling()
    {
        Form form;
        form.edit->setCheckBoxVisible(true);
        form.edit->setButtonVisible(true);
        form.edit->setLabelVisible(true);
        QVERIFY(form.ready());
        const QPoint middle(form.edit->width() / 2, form.edit->height() / 2);
        // Enabled, the middle of the field shows the Base colour. Disabled, it shows Button, both
        // read from the Active group.
        QCOMPARE(form.edit->grab().toImage().pixelColor(middle), form.edit->palette().color(QPalette::Active, QPalette::Base));

        form.edit->setEnabled(false);
        QVERIFY(!form.edit->checkBox()->isEnabled());
        QVERIFY(!form.edit->button()->isEnabled());
        QVERIFY(!form.edit->label()->isEnabled());
        QCOMPARE(form.edit->grab().toImage().pixelColor(middle), form.edit->palette().color(QPalette::Active, QPalette::Button));
        // A disabled field offers no paste.
        QVERIFY(!form.edit->canPaste());

        form.edit->setEnabled(true);
        QVERIFY(form.edit->checkBox()->isEnabled());
        QVERIFY(form.edit->label()->isEnabled());
    }

    void accessibleNames()
    {
        Form form;
        form.edit->setLabelText(u"&Nur Dateien:"_s);
        form.edit->setLabelVisible(true);
        form.edit->setCheckBoxVisible(true);
        form.edit->setButtonText(u"X"_s);
        form.edit->setButtonVisible(true);
        // The name drops the ampersand and trailing colon: "&Nur Dateien:" becomes "Nur Dateien".
        // The button uses it until a tool tip is set, which then wins.
        QCOMPARE(form.edit->checkBox()->accessibleName(), u"Nur Dateien"_s);
        QCOMPARE(form.edit->button()->accessibleName(), u"Nur Dateien"_s);
        form.edit->setButtonToolTip(u"Filter leeren"_s);
        QCOMPARE(form.edit->button()->accessibleName(), u"Filter leeren"_s);

        // A name the owner gave stays.
        form.edit->checkBox()->setAccessibleName(u"Filter für Dateien an"_s);
        form.edit->setLabelText(u"Dateien:"_s);
        // An explicitly given name survives a later change of the label.
        QCOMPARE(form.edit->checkBox()->accessibleName(), u"Filter für Dateien an"_s);
    }
};

ORDOVIX_WIDGET_TEST_MAIN(TestVxEdit)
#include "tst_vxedit.moc"
