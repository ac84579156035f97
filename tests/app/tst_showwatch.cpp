#include "messagetable.h"
#include "showwatch.h"
#include "testmain.h"

#include <QWidget>

using namespace Qt::StringLiterals;

// A start whose main window does not come onto the screen says why instead of
// idling unseen; a window that is seen is left alone.
class TestShowWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellsWhyTheWindowIsNotSeen_data();
    void tellsWhyTheWindowIsNotSeen();
};

void TestShowWatch::tellsWhyTheWindowIsNotSeen_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("told");
    const QString prefix = u"Das Hauptfenster ist nach 0.05 s noch nicht zu sehen: "_s;
    QTest::newRow("shown") << u"show"_s << QString();
    QTest::newRow("never shown") << u"none"_s << prefix + MessageTable::text(1162) + u'.';
    QTest::newRow("minimised") << u"minimised"_s << prefix + MessageTable::text(1162) + u'.';
}

void TestShowWatch::tellsWhyTheWindowIsNotSeen()
{
    QFETCH(QString, how);
    QFETCH(QString, told);
    QWidget window;
    if (how == u"show"_s)
        window.show();
    else if (how == u"minimised"_s)
        window.showMinimized();
    QStringList lines;
    ShowWatch watch(&window, 50, [&lines](const QString &line) { lines << line; });
    QTest::qWait(300);
    QCOMPARE(lines, told.isEmpty() ? QStringList() : QStringList{told});
}

ORDOVIX_WIDGET_TEST_MAIN(TestShowWatch)
#include "tst_showwatch.moc"
