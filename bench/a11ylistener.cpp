// Listens on the accessibility bus as a screen reader does, for bench/testrunwindow.sh:
// registers with the registry for the events a screen reader asks for (so that
// applications send them) and receives them. Writes the number received so far to
// COUNTFILE twice a second; runs until killed.
//
//   a11ylistener COUNTFILE

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QTimer>

#include <cstdio>

// Counts every message delivered to its slot from any of the four event interfaces; the count
// starts at zero and is never reset.
class Listener : public QObject
{
    Q_OBJECT
public:
    qint64 count = 0;
public Q_SLOTS:
    void received(const QDBusMessage &) { ++count; }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A missing argument exits with 2 and a missing accessibility bus with 1, so the calling
    // script can tell them apart.
    if (argc < 2) {
        std::fprintf(stderr, "usage: a11ylistener COUNTFILE\n");
        return 2;
    }
    // The accessibility bus is a bus of its own; only its launcher on the session bus knows its
    // address.
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
    const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
    if (!address.isValid()) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y"));
    Listener listener;
    const QString events[] = {
        QStringLiteral("object:children-changed"), QStringLiteral("object:state-changed"),
        QStringLiteral("object:property-change"), QStringLiteral("object:selection-changed"),
        QStringLiteral("object:active-descendant-changed"), QStringLiteral("object:text-changed"),
        QStringLiteral("object:text-caret-moved"), QStringLiteral("object:text-selection-changed"),
        QStringLiteral("object:value-changed"), QStringLiteral("object:row-inserted"),
        QStringLiteral("object:row-deleted"), QStringLiteral("object:model-changed"),
        QStringLiteral("object:visible-data-changed"), QStringLiteral("object:announcement"),
        QStringLiteral("window:"), QStringLiteral("focus:"), QStringLiteral("document:"),
    };
    // Each event kind is registered by a blocking call; its reply is ignored, so a refused
    // registration goes unnoticed and only lowers the count.
    for (const QString &event : events) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        // The arguments are the event name, an empty string list and an empty string.
        call << event << QStringList() << QString();
        bus.call(call);
    }
    // Empty service, path and member match every sender, object and signal name on each interface.
    for (const char *iface : {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window",
                              "org.a11y.atspi.Event.Focus", "org.a11y.atspi.Event.Document"}) {
        bus.connect(QString(), QString(), QString::fromLatin1(iface), QString(), &listener,
                    SLOT(received(QDBusMessage)));
    }
    const QString countFile = QString::fromLocal8Bit(argv[1]);
    QTimer timer;
    // Each tick opens the file truncated and writes the whole count, so a reader always sees only
    // the latest number; if the open fails, that tick writes nothing and the next one tries again.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QFile file(countFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(listener.count) + '\n');
    });
    timer.start(500);
    return app.exec();
}

#include "a11ylistener.moc"
