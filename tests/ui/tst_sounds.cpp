/*
 * Checks when the deletion gong and the end-of-run fanfare play, how SoundForm shows, lays out and
 * returns the stored sound choices, and that Shift+Escape silences the gong without answering the
 * pause question. RecordingPlayer swaps real playback for a string list owned by the test, so each
 * case compares that list; the expected logs show every sound preceded by "stop". The choices()
 * helper builds a SoundChoices from four numbers and two paths, and it serves both as data-row
 * input and as the expected value.
 */
#include "localfilesystem.h"
#include "mainwindow.h"
#include "messagetable.h"
#include "modaldriver.h"
#include "soundevents.h"
#include "soundform.h"
#include "soundplayer.h"
#include "testmain.h"
#include "treefixture.h"
#include "vxedit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Records what would play: "stop" and "play NAME".
class RecordingPlayer : public SoundPlayer
{
public:
    // The log is borrowed, not owned, and must outlive the player.
    explicit RecordingPlayer(QStringList *log) : m_log(log) {}
    bool play(const QString &nameOrPath) override
    {
        m_log->append(u"play "_s + nameOrPath);
        // Reports success for any name, even an empty one, so the sound code never sees a failed
        // play.
        return true;
    }
    void stop() override { m_log->append(u"stop"_s); }

private:
    QStringList *m_log;
};

// Argument order follows the fields: deletion index and condition bits, end index and condition
// bits, then the deletion and end file paths.
SoundChoices choices(int delI, int delX, int endI, int endX, const QString &delFile = {}, const QString &endFile = {})
{
    SoundChoices c;
    c.SndDelI = delI;
    c.SndDelX = delX;
    c.SndEndI = endI;
    c.SndEndX = endX;
    c.SndDel = delFile;
    c.SndEnd = endFile;
    return c;
}

} // namespace

// The sound events: when they play, the dialog, and Shift+Escape.
class TestSounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deletionRules_data();
    void deletionRules();
    void endRules_data();
    void endRules();
    void outOfRangeReadsAsDefault();
    void dialogShowsStoredChoices();
    void dialogTextsFit_data();
    void dialogTextsFit();
    void dialogOkAndCancel_data();
    void dialogOkAndCancel();
    void dialogFileButton_data();
    void dialogFileButton();
    void shiftEscapeOverPauseQuestion();
};

// In these rows SndDelI 1 plays GONG and 2 plays the SndDel file; in SndDelX, bit 1 means
// something was deleted (total above 0) and bit 2 means the pause is on. The sound plays when any
// set bit holds, and 0 makes it unconditional, e.g. SndDelX 3 with total 2 and no pause still
// gives the gong.
void TestSounds::deletionRules_data()
{
    QTest::addColumn<SoundChoices>("c");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("pauseOn");
    QTest::addColumn<QStringList>("log");
    const QStringList gong{u"stop"_s, u"play GONG"_s};
    QTest::newRow("none") << choices(0, 0, 0, 0) << 5 << true << QStringList();
    QTest::newRow("default condition, pause off") << choices(1, 2, 0, 0) << 3 << false << QStringList();
    QTest::newRow("default condition, pause on, nothing deleted") << choices(1, 2, 0, 0) << 0 << true << gong;
    QTest::newRow("deleted only, one folder") << choices(1, 1, 0, 0) << 1 << false << gong;
    QTest::newRow("deleted only, nothing") << choices(1, 1, 0, 0) << 0 << true << QStringList();
    QTest::newRow("both bits, deleted") << choices(1, 3, 0, 0) << 2 << false << gong;
    QTest::newRow("both bits, pause") << choices(1, 3, 0, 0) << 0 << true << gong;
    QTest::newRow("both bits, neither") << choices(1, 3, 0, 0) << 0 << false << QStringList();
    QTest::newRow("no condition") << choices(1, 0, 0, 0) << 0 << false << gong;
    QTest::newRow("file") << choices(2, 0, 0, 0, u"/s/del.wav"_s) << 0 << false
                          << QStringList{u"stop"_s, u"play /s/del.wav"_s};
    // An empty path still sends stop, so a sound already playing ends although nothing new plays.
    QTest::newRow("file, empty path: stops, plays nothing") << choices(2, 0, 0, 0) << 0 << false
                                                             << QStringList{u"stop"_s};
}

void TestSounds::deletionRules()
{
    QFETCH(SoundChoices, c);
    QFETCH(int, total);
    QFETCH(bool, pauseOn);
    QStringList log;
    RecordingPlayer player(&log);
    SoundEvents events(&player);
    events.playDeletionSound(c, total, pauseOn);
    QTEST(log, "log");
}

// SndEndI 1 plays FANFARE and 2 the SndEnd file; SndEndX bit 1 limits it to runs where
// syncedOrFailed is above 0, and batch mode suppresses it entirely, without even a stop.
void TestSounds::endRules_data()
{
    QTest::addColumn<SoundChoices>("c");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<int>("syncedOrFailed");
    QTest::addColumn<QStringList>("log");
    const QStringList fanfare{u"stop"_s, u"play FANFARE"_s};
    QTest::newRow("none") << choices(0, 0, 0, 0) << false << 3 << QStringList();
    QTest::newRow("fanfare always") << choices(0, 0, 1, 0) << false << 0 << fanfare;
    QTest::newRow("copied only, all up to date") << choices(0, 0, 1, 1) << false << 0 << QStringList();
    QTest::newRow("copied only, one failed") << choices(0, 0, 1, 1) << false << 1 << fanfare;
    QTest::newRow("batch mode never") << choices(0, 0, 1, 0) << true << 9 << QStringList();
    QTest::newRow("file, empty path") << choices(0, 0, 2, 0) << false << 1 << QStringList{u"stop"_s};
    QTest::newRow("file") << choices(0, 0, 2, 0, {}, u"/s/end.mp3"_s) << false << 1
                          << QStringList{u"stop"_s, u"play /s/end.mp3"_s};
}

void TestSounds::endRules()
{
    QFETCH(SoundChoices, c);
    QFETCH(bool, batch);
    QFETCH(int, syncedOrFailed);
    QStringList log;
    RecordingPlayer player(&log);
    SoundEvents events(&player);
    events.playEndSound(c, batch, syncedOrFailed);
    QTEST(log, "log");
}

// Out-of-range values fall back to defaults while paths are kept: indices 3 and -1 become 0,
// SndDelX 4 becomes 2 and SndEndX 2 becomes 0; the second case shows that in-range values such as
// SndDelX 3 pass unchanged.
void TestSounds::outOfRangeReadsAsDefault()
{
    SoundChoices c = choices(3, 4, -1, 2, u"a"_s, u"b"_s);
    c.normalise();
    QCOMPARE(c, choices(0, 2, 0, 0, u"a"_s, u"b"_s));
    SoundChoices valid = choices(2, 3, 2, 1);
    valid.normalise();
    QCOMPARE(valid, choices(2, 3, 2, 1));
}

void TestSounds::dialogShowsStoredChoices()
{
    // The stored choice "Intern" wins over the filled edit box's rule.
    SoundForm form(choices(1, 3, 0, 1, u"/s/del.wav"_s, u"/s/end.mp3"_s));
    QCOMPARE(form.windowTitle(), u"Ereignis-Klänge definieren"_s);
    // Radio rgSndDelN is checked for index N, here 1, and SndEndI 0 checks rgSndEnd0.
    QVERIFY(form.findChild<QRadioButton *>(u"rgSndDel1"_s)->isChecked());
    QVERIFY(form.findChild<QRadioButton *>(u"rgSndEnd0"_s)->isChecked());
    QCOMPARE(form.findChild<VxEdit *>(u"ebSndDel"_s)->text(), u"/s/del.wav"_s);
    auto *pauseOnly = form.findChild<QCheckBox *>(u"cbPauseOnly"_s);
    auto *deletedOnly = form.findChild<QCheckBox *>(u"cbDeletedOnly"_s);
    auto *copiedOnly = form.findChild<QCheckBox *>(u"cbCopiedOnly"_s);
    QVERIFY(pauseOnly->isChecked() && deletedOnly->isChecked() && copiedOnly->isChecked());
    // A condition box is enabled only while its group plays something: the deletion boxes with
    // index 1, but not the copied-only box with index 0.
    QVERIFY(pauseOnly->isEnabled() && deletedOnly->isEnabled());
    QVERIFY(!copiedOnly->isEnabled());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QRadioButton *>(u"rgSndDel0"_s), Qt::LeftButton, {}, QPoint(6, 9));
    // Choosing index 0 for deletion disables both of its condition boxes.
    QVERIFY(!pauseOnly->isEnabled() && !deletedOnly->isEnabled());
    QTest::mouseClick(form.findChild<QRadioButton *>(u"rgSndEnd1"_s), Qt::LeftButton, {}, QPoint(6, 9));
    QVERIFY(copiedOnly->isEnabled());
}

void TestSounds::dialogTextsFit_data()
{
    // Each row changes the application font before the form is built, starting at the size the
    // layout was designed for.
    QTest::addColumn<int>("pointSize");
    QTest::newRow("design size") << 8;
    QTest::newRow("the desktop's usual size") << 10;
    QTest::newRow("large") << 14;
}

// The design's places were drawn for a narrow font: no text may be cut off and no
// control may cover another, whatever the font.
void TestSounds::dialogTextsFit()
{
    QFETCH(int, pointSize);
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPointSize(pointSize);
    QApplication::setFont(font);
    SoundForm form(choices(0, 2, 0, 0));
    // The font is raised only around construction, so the form takes its sizes from it while later
    // tests keep the original font.
    QApplication::setFont(before);

    // Equal minimum and maximum sizes mean a fixed-size dialog; it may grow past 420 by 215 with a
    // larger font but never shrink below that.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.width() >= 420 && form.height() >= 215);
    const QRect inside = form.rect();
    QList<QWidget *> controls;
    for (QAbstractButton *b : form.findChildren<QAbstractButton *>()) {
        // Only buttons placed directly on the form or in a group box count; the 11 expected
        // buttons show that buttons inside other controls, such as a VxEdit's side button, are
        // left out.
        if (qobject_cast<QGroupBox *>(b->parentWidget()) || b->parentWidget() == &form) {
            // A button narrower than its size hint would cut its text off; the message names the
            // failing button.
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
            controls.append(b);
        }
    }
    auto *note = form.findChild<QLabel *>(u"VxLabel1"_s);
    // heightForWidth gives the height the wrapped note needs at its current width.
    QVERIFY(note->height() >= note->heightForWidth(note->width()));
    controls << note << form.findChild<VxEdit *>(u"ebSndDel"_s) << form.findChild<VxEdit *>(u"ebSndEnd"_s);
    QCOMPARE(controls.size(), 14); // 6 radios, 3 check boxes, 2 buttons, the note, 2 edit boxes
    // Maps each control into form coordinates, so controls from different group boxes are compared
    // in one system.
    const auto place = [&form](QWidget *w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
    // Each pair is checked once because j starts after i: 14 controls give 91 pairs.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QVERIFY2(inside.contains(place(controls[i])), qPrintable(controls[i]->objectName()));
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!place(controls[i]).intersects(place(controls[j])),
                     qPrintable(controls[i]->objectName() + u" covers "_s + controls[j]->objectName()));
    }
}

void TestSounds::dialogOkAndCancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("written");
    QTest::newRow("Ok") << u"btnOk"_s << true;
    // btn1 is the cancel button; Escape and closing the window must discard the edits just as it
    // does, and only btnOk writes them back.
    QTest::newRow("Abbruch") << u"btn1"_s << false;
    QTest::newRow("Escape") << u"escape"_s << false;
    QTest::newRow("closed") << u"close"_s << false;
}

void TestSounds::dialogOkAndCancel()
{
    QFETCH(QString, how);
    QFETCH(bool, written);
    QStringList log; // outlives the window, whose end stops all sounds
    LocalFileSystem fs;
    MainWindow window(fs);
    // setSoundPlayer takes the player as a unique_ptr while the log stays with the test.
    window.setSoundPlayer(std::make_unique<RecordingPlayer>(&log));
    const SoundChoices stored = choices(0, 2, 1, 0, {}, u"/s/end.wav"_s);
    window.soundChoices() = stored;
    // ModalDriver hands this handler the modal sound dialog, which it edits and then closes in the
    // way the row names.
    ModalDriver driver({[how](QWidget *modal) {
        auto *edit = modal->findChild<VxEdit *>(u"ebSndDel"_s);
        edit->setFocus();
        // "*" is refused; "/" separates folders and is taken. Typing selects "WAV-Datei:".
        QTest::keyClicks(edit, u"/tmp/g*ong.wav"_s);
        QCOMPARE(edit->text(), u"/tmp/gong.wav"_s);
        QVERIFY(modal->findChild<QRadioButton *>(u"rgSndDel2"_s)->isChecked());
        // Checking cbDeletedOnly adds bit 1 to the stored condition 2, which is why an accepted
        // dialog stores SndDelX 3.
        QTest::mouseClick(modal->findChild<QCheckBox *>(u"cbDeletedOnly"_s), Qt::LeftButton);
        if (how == "escape"_L1)
            QTest::keyClick(modal, Qt::Key_Escape);
        else if (how == "close"_L1)
            modal->close();
        else
            QTest::mouseClick(modal->findChild<QPushButton *>(how), Qt::LeftButton);
    }});
    window.action(u"TBXItem1"_s)->trigger();
    QVERIFY(driver.done());
    // When accepted, the typed file, index 2 and bits 3 replace the deletion choice while the end
    // choice keeps its stored values; every other way out leaves the choices untouched.
    QCOMPARE(window.soundChoices(), written ? choices(2, 3, 1, 0, u"/tmp/gong.wav"_s, u"/s/end.wav"_s) : stored);
}

void TestSounds::dialogFileButton_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("picked");
    QTest::newRow("end of a run, file picked") << u"ebSndEnd"_s << u"rgSndEnd"_s << u"cbCopiedOnly"_s << true;
    QTest::newRow("end of deleting, file picked") << u"ebSndDel"_s << u"rgSndDel"_s << u"cbDeletedOnly"_s << true;
    QTest::newRow("dialog cancelled") << u"ebSndEnd"_s << u"rgSndEnd"_s << u"cbCopiedOnly"_s << false;
}

void TestSounds::dialogFileButton()
{
    QFETCH(QString, edit);
    QFETCH(QString, group);
    QFETCH(QString, condition);
    QFETCH(bool, picked);
    // Creates a real empty file so that the file dialog can select a path that exists.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"klang.mp3"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    SoundForm form(choices(0, 2, 0, 0));
    bool filterSeen = false;
    // The signal hands the file dialog to the test, which checks its filters and title, selects
    // the file and then accepts or rejects without user input.
    connect(&form, &SoundForm::fileDialogOpened, this, [&](QFileDialog *dialog) {
        filterSeen = dialog->nameFilters()
            == QStringList({u"Klangdateien (*.wav *.mp3 *.mid *.midi)"_s, u"Alle Dateien (*)"_s});
        QCOMPARE(dialog->windowTitle(), u"Klangdatei auswählen"_s);
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, picked ? "accept" : "reject");
    });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *box = form.findChild<VxEdit *>(edit);
    // With index 0 the condition box starts disabled; picking a file must enable it.
    QVERIFY(!form.findChild<QCheckBox *>(condition)->isEnabled());
    QTest::mouseClick(box->button(), Qt::LeftButton);
    QVERIFY(filterSeen);
    // A picked file selects "WAV-Datei:" as typing one does, so it is what plays.
    QCOMPARE(box->text(), picked ? file : QString());
    QCOMPARE(form.findChild<QRadioButton *>(group + u"2"_s)->isChecked(), picked);
    QCOMPARE(form.findChild<QRadioButton *>(group + u"0"_s)->isChecked(), !picked);
    QCOMPARE(form.findChild<QCheckBox *>(condition)->isEnabled(), picked);
    const SoundChoices c = form.choices();
    // The returned choices carry index 2 only when a file was picked; otherwise they keep index 0.
    QCOMPARE(edit == u"ebSndEnd"_s ? c.SndEndI : c.SndDelI, picked ? 2 : 0);
}

void TestSounds::shiftEscapeOverPauseQuestion()
{
    TreeFixture left;
    TreeFixture right;
    QVERIFY(left.file("a.txt", "alpha"));
    QStringList log; // outlives the window, whose end stops all sounds
    LocalFileSystem fs;
    MainWindow window(fs);
    window.setSoundPlayer(std::make_unique<RecordingPlayer>(&log));
    window.soundChoices() = choices(1, 2, 1, 0);
    // With deletion on and StopAfterDel and StopAfterDelEver set, the run is expected to stop at a
    // question after deleting, and SndDelX 2 (pause on) plays the gong there.
    SyncOptions o = window.options();
    o.Delete = true;
    o.StopAfterDel = true;
    o.StopAfterDelEver = true;
    window.setOptions(o);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setSelectedFolder(SyncWindow::Side::Left, left.root());
    window.setSelectedFolder(SyncWindow::Side::Right, right.root());

    QStringList texts;
    ModalDriver driver({[&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        texts << box->text();
        // By the time the question shows, the gong has already played.
        QCOMPARE(log, QStringList({u"stop"_s, u"play GONG"_s}));
        // Shift+Escape silences the gong and leaves the question open.
        QTest::keyClick(box, Qt::Key_Escape, Qt::ShiftModifier);
        // Shift+Escape adds exactly one "stop" to the log and leaves the box visible.
        QCOMPARE(log.size(), 3);
        QVERIFY(box->isVisible());
        QTest::mouseClick(box->findChild<QPushButton *>(u"No"_s), Qt::LeftButton);
    }});
    window.BtnSyncOrStopClick(SyncDirection::LeftToRight);
    QTRY_VERIFY(driver.done());
    // The run goes on after the modal dialog closes, so the engine must be idle before the log is
    // compared.
    QTRY_VERIFY(!window.engine().runCallActive());
    QCOMPARE(texts, QStringList({MessageTable::text(1070)}));
    // No at the pause: the sound stops and the fanfare never comes.
    QCOMPARE(log, QStringList({u"stop"_s, u"play GONG"_s, u"stop"_s, u"stop"_s}));
    // Answering No ends the run before a.txt is copied to the right side.
    QVERIFY(!QFile::exists(QString::fromLocal8Bit(right.root() + "/a.txt")));
}

ORDOVIX_WIDGET_TEST_MAIN(TestSounds)
#include "tst_sounds.moc"
