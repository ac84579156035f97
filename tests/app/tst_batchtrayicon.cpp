/*
 * Checks the tray icon shown during a batch run: its animation pictures, how it cycles through
 * them, and how a click asks whether to stop. The stop action and the question are injected as
 * callables, so each test counts their calls and checks the icon's state from inside the question.
 * A click pauses the animation while the question is open. "No" resumes at the paused picture,
 * "Yes" calls the stop action once, and a second click while asking is ignored. Runs under a
 * QApplication.
 */
#include "batchtrayicon.h"
#include "testmain.h"

#include <QApplication>

using namespace Qt::StringLiterals;

class TestBatchTrayIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesAreDistinctPictures();
    void framesShowTheProgramIcon();
    void animationCycles();
    void clickAnsweredNoResumes();
    void everyClickAsksAndYesStops_data();
    void everyClickAsksAndYesStops();
    void noIconWithoutNotificationArea();
};

void TestBatchTrayIcon::framesAreDistinctPictures()
{
    const QList<QIcon> frames = BatchTrayIcon::frames();
    QVERIFY(frames.size() >= 4);
    QSet<QByteArray> seen;
    for (const QIcon &icon : frames) {
        const QImage image = icon.pixmap(32, 32).toImage();
        QVERIFY(!image.isNull());
        // The raw pixel bytes of each frame go into a set, so the set ends up as large as the
        // frame list only if no two frames have identical pixels.
        seen.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    QCOMPARE(seen.size(), frames.size());
}

void TestBatchTrayIcon::framesShowTheProgramIcon()
{
    // The icon is a resource of the window part; without it the tray shows a bare badge.
    const QImage program = QImage(u":/icons/ordovix-32.png"_s).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!program.isNull());
    for (const QIcon &icon : BatchTrayIcon::frames()) {
        // Both images are converted to one format so that pixel() values compare like with like.
        const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The sizes are compared first so the 32×32 pixel loop stays inside both images.
        QCOMPARE(image.size(), program.size());
        // Away from the badge in the lower left corner, the picture is the icon's.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (x >= 24 || y < 8)
                    QCOMPARE(image.pixel(x, y), program.pixel(x, y));
    }
}

void TestBatchTrayIcon::animationCycles()
{
    // The stop action does nothing here; only the animation is observed.
    BatchTrayIcon tray([] {});
    tray.showForRun();
    QCOMPARE(tray.iconIndex(), 0);
    QVERIFY(tray.isAnimating());
    QCOMPARE(tray.systemTrayIcon().toolTip(), u"Ordovix im Batchbetrieb.\nAbbruch durch Anklicken!"_s);
    // Round once and a bit: the index wraps to 0 after the last picture.
    const int frames = int(BatchTrayIcon::frames().size());
    // QTRY keeps the event loop running, so the animation timer advances. Seeing the last index
    // and then 0 proves the wrap, within 10 s each.
    QTRY_VERIFY_WITH_TIMEOUT(tray.iconIndex() == frames - 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(tray.iconIndex() == 0, 10000);
    tray.hide();
    // Hiding stops the animation.
    QVERIFY(!tray.isAnimating());
}

void TestBatchTrayIcon::clickAnsweredNoResumes()
{
    int stops = 0;
    BatchTrayIcon tray([&stops] { ++stops; });
    int paused = -1;
    int animatingWhileAsked = -1;
    QStringList asked;
    tray.setQuestion([&](const QString &caption, const QString &text) {
        asked << caption << text;
        // The question runs synchronously inside the activation, so these values show the icon's
        // state while it is being asked.
        paused = tray.iconIndex();
        animatingWhileAsked = tray.isAnimating();
        // Waits three animation intervals while processing events. If the timer still ran, the
        // index would move, the answer would be "Yes" and stops would become 1.
        QTest::qWait(3 * BatchTrayIcon::AnimationIntervalMs);
        return tray.iconIndex() != paused; // Yes only if the picture moved on
    });
    tray.showForRun();
    // Waiting for picture 2 makes a resume at the paused picture distinguishable from a restart at
    // 0.
    QTRY_VERIFY(tray.iconIndex() == 2);
    Q_EMIT tray.systemTrayIcon().activated(QSystemTrayIcon::Trigger);
    QCOMPARE(asked, (QStringList{u"Ordovix"_s, u"Die laufende Synchronisation wirklich abbrechen?"_s}));
    // The bool is stored as an int; 0 means the animation was paused during the question.
    QCOMPARE(animatingWhileAsked, 0);
    QCOMPARE(stops, 0);
    QVERIFY(tray.isAnimating());
    QCOMPARE(tray.iconIndex(), paused); // resumes from the picture where it stopped
}

void TestBatchTrayIcon::everyClickAsksAndYesStops_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::newRow("left") << QSystemTrayIcon::Trigger;
    QTest::newRow("right") << QSystemTrayIcon::Context;
    QTest::newRow("middle") << QSystemTrayIcon::MiddleClick;
    QTest::newRow("double") << QSystemTrayIcon::DoubleClick;
}

void TestBatchTrayIcon::everyClickAsksAndYesStops()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    int stops = 0;
    int questions = 0;
    BatchTrayIcon *trayPointer = nullptr;
    BatchTrayIcon tray([&stops] { ++stops; });
    trayPointer = &tray;
    // The nested activation inside the question tests re-entry: questions == 1 shows it asked
    // nothing more, and stops == 1 shows "Yes" stopped exactly once.
    tray.setQuestion([&](const QString &, const QString &) {
        ++questions;
        // A second click while the question is open asks nothing more.
        Q_EMIT trayPointer->systemTrayIcon().activated(reason);
        return true;
    });
    tray.showForRun();
    Q_EMIT tray.systemTrayIcon().activated(reason);
    QCOMPARE(questions, 1);
    QCOMPARE(stops, 1);
    // After "Yes" the animation stays stopped.
    QVERIFY(!tray.isAnimating());
}

// The offscreen platform has no notification area: no icon, and nothing fails.
void TestBatchTrayIcon::noIconWithoutNotificationArea()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    // Without a notification area, createIfAvailable gives nothing that converts to true.
    QVERIFY(!BatchTrayIcon::createIfAvailable([] {}));
}

ORDOVIX_TEST_MAIN_IMPL(TestBatchTrayIcon, QApplication)
#include "tst_batchtrayicon.moc"
