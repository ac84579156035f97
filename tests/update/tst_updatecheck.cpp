#include "messagetable.h"
#include "testmain.h"
#include "updateaddress.h"
#include "updatecheck.h"
#include "updatefetcher.h"
#include "updatetestserver.h"
#include "updateui.h"

#include <QSslConfiguration>

using namespace Qt::StringLiterals;

namespace {

// Records every box in order; answers the question as scripted.
class ScriptedUi : public UpdateUi
{
public:
    bool confirm(const QString &text) override
    {
        events << u"confirm: "_s + text;
        return answerOk;
    }
    void showMessage(const QString &text) override { events << u"message: "_s + text; }
    void showServerText(const QString &text) override { events << u"server: "_s + text; }
    void showDownloadDialog(const QList<qint32> &v, const QUrl &address) override
    {
        events << u"download: %1.%2.%3.%4 %5"_s.arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]).arg(address.toString());
    }
    void showProgress() override
    {
        events << u"progress"_s;
        if (onProgress)
            onProgress();
    }
    void hideProgress() override { events << u"progress hidden"_s; }
    bool runGoingOn() const override { return running; }

    QStringList events;
    bool answerOk = true;
    bool running = false;
    std::function<void()> onProgress;
};

QString msg(int id)
{
    return MessageTable::text(id);
}

const QByteArray NewerInfo = "[NewestVersion]\nMajor=4\nMinor=7\n[Messages]\nIfNewMsg=Neu!\n";

} // namespace

// The fetch against a local server, and the whole check with a scripted user.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void fetch_data();
    void fetch();
    void fetchRequest();
    void fetchTls_data();
    void fetchTls();
    void untrustedCertificateFails();
    void invalidAddressSendsNothing_data();
    void invalidAddressSendsNothing();
    void addresses();
    void flow_data();
    void flow();
    void resultWaitsForRun();
    void cancelInProgress();
    void abortShowsNothing();

private:
    void limit(UpdateFetcher &fetcher);
    QStringList runCheck(ScriptedUi &ui, bool interactive, const QList<int> &own = {4, 6, 0, 0});

    UpdateTestServer m_server;
    UpdateTestServer m_tlsServer;
    QUrl m_closed;
};

void TestUpdateCheck::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_tlsServer.startTls());
    m_tlsServer.setRedirectTarget(m_server.base(u"good"_s));
    m_server.setRedirectTarget(m_tlsServer.base(u"good"_s));
    // The test certificate is trusted like a public one; its checks stay on.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(UpdateTestServer::certificate());
    QSslConfiguration::setDefaultConfiguration(tls);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    m_closed = QUrl(u"http://127.0.0.1:%1/"_s.arg(closed.serverPort()));
}

void TestUpdateCheck::init()
{
    qunsetenv("ORDOVIX_UPDATE_URL");
    m_server.setInfo(NewerInfo);
    m_tlsServer.setInfo(NewerInfo);
}

void TestUpdateCheck::limit(UpdateFetcher &fetcher)
{
    // Short limits so every case ends well within two seconds.
    fetcher.setIdleTimeout(300);
    fetcher.setOverallTimeout(1000);
    fetcher.setMaximumSize(64 * 1024);
}

void TestUpdateCheck::fetch_data()
{
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("good") << u"good"_s << 0 << NewerInfo;
    QTest::newRow("empty") << u"empty"_s << 0 << QByteArray();
    QTest::newRow("404") << u"404"_s << 2 << QByteArray();
    QTest::newRow("huge Content-Length") << u"huge"_s << 2 << QByteArray();
    QTest::newRow("endless chunks") << u"endless"_s << 2 << QByteArray();
    QTest::newRow("stalled") << u"stalled"_s << 2 << QByteArray();
    QTest::newRow("trickling") << u"trickle"_s << 2 << QByteArray();
    QTest::newRow("three redirects") << u"redirect"_s << 0 << NewerInfo;
    QTest::newRow("redirect loop") << u"loop"_s << 2 << QByteArray();
    QTest::newRow("redirect to file:") << u"tofile"_s << 2 << QByteArray();
    QTest::newRow("closed port") << QString() << 1 << QByteArray();
}

void TestUpdateCheck::fetch()
{
    QFETCH(QString, caseName);
    QFETCH(int, result);
    UpdateFetcher fetcher;
    limit(fetcher);
    QSignalSpy finished(&fetcher, &UpdateFetcher::finished);
    const QUrl base = caseName.isEmpty() ? m_closed : m_server.base(caseName);
    fetcher.start(base.resolved(QUrl(u"vadovuziror.av"_s)));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].toInt(), result);
    QTEST(finished[0][1].toByteArray(), "body");
    QVERIFY(!fetcher.isBusy());
}

void TestUpdateCheck::fetchRequest()
{
    const qsizetype before = m_server.requests().size();
    UpdateFetcher fetcher;
    QSignalSpy finished(&fetcher, &UpdateFetcher::finished);
    fetcher.start(m_server.base(u"good"_s).resolved(QUrl(u"vadovuziror.av"_s)));
    QVERIFY(finished.wait(5000));
    QCOMPARE(m_server.requests().size(), before + 1);
    const UpdateTestServer::Request &r = m_server.requests().constLast();
    QCOMPARE(r.method, "GET");
    QCOMPARE(r.path, "/good/vadovuziror.av");
    QCOMPARE(r.headers.value("user-agent"), "WebCopy");
    QVERIFY(!r.headers.contains("cookie"));
    QVERIFY(!r.headers.contains("authorization"));
}

void TestUpdateCheck::fetchTls_data()
{
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("plainRequests");

    QTest::newRow("https") << true << u"good"_s << 0 << 0;
    QTest::newRow("https, three redirects within https") << true << u"redirect"_s << 0 << 0;
    QTest::newRow("https redirecting to http is refused") << true << u"away"_s << 2 << 0;
    QTest::newRow("http redirecting to https") << false << u"away"_s << 0 << 1;
}

// The plain and the TLS server redirect "away" to each other's good case.
void TestUpdateCheck::fetchTls()
{
    QFETCH(bool, https);
    QFETCH(QString, caseName);
    QFETCH(int, result);
    const qsizetype plainBefore = m_server.requests().size();
    const qsizetype tlsBefore = m_tlsServer.requests().size();
    UpdateFetcher fetcher;
    limit(fetcher);
    QSignalSpy finished(&fetcher, &UpdateFetcher::finished);
    fetcher.start((https ? m_tlsServer : m_server).base(caseName).resolved(QUrl(u"vadovuziror.av"_s)));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].toInt(), result);
    QCOMPARE(finished[0][1].toByteArray(), result == 0 ? NewerInfo : QByteArray());
    QTEST(int(m_server.requests().size() - plainBefore), "plainRequests");
    if (result == 0)
        QCOMPARE(m_tlsServer.requests().constLast().path, "/good/vadovuziror.av");
    else
        QCOMPARE(m_tlsServer.requests().size(), tlsBefore + 1);
}

void TestUpdateCheck::untrustedCertificateFails()
{
    const QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    QSslConfiguration plain = trusting;
    plain.setCaCertificates({});
    QSslConfiguration::setDefaultConfiguration(plain);
    const qsizetype tlsBefore = m_tlsServer.requests().size();
    UpdateFetcher fetcher;
    limit(fetcher);
    QSignalSpy finished(&fetcher, &UpdateFetcher::finished);
    fetcher.start(m_tlsServer.base(u"good"_s).resolved(QUrl(u"vadovuziror.av"_s)));
    const bool ended = finished.wait(5000);
    QSslConfiguration::setDefaultConfiguration(trusting);
    QVERIFY(ended);
    QCOMPARE(finished[0][0].toInt(), 2);
    QCOMPARE(m_tlsServer.requests().size(), tlsBefore); // no request went over the unverified connection
}

void TestUpdateCheck::invalidAddressSendsNothing_data()
{
    QTest::addColumn<QString>("override");
    QTest::newRow("ftp") << u"ftp://127.0.0.1/x/"_s;
    QTest::newRow("file") << u"file:///tmp/"_s;
    QTest::newRow("relative") << u"updates/"_s;
    QTest::newRow("credentials") << u"http://user:secret@127.0.0.1/"_s;
    QTest::newRow("no host") << u"http:///x/"_s;
}

void TestUpdateCheck::invalidAddressSendsNothing()
{
    QFETCH(QString, override);
    qputenv("ORDOVIX_UPDATE_URL", override.toUtf8());
    const qsizetype before = m_server.requests().size();
    QVERIFY(!UpdateAddress::infoUrl().isValid());
    ScriptedUi ui;
    QCOMPARE(runCheck(ui, true), QStringList({u"confirm: "_s + msg(1102), u"message: "_s + msg(1103)}));
    QCOMPARE(m_server.requests().size(), before);
}

void TestUpdateCheck::addresses()
{
    QCOMPARE(UpdateAddress::infoUrl().scheme(), u"https"_s);
    QCOMPARE(UpdateAddress::infoUrl(), QUrl(msg(1100) + msg(1101)));
    QCOMPARE(UpdateAddress::installerUrl(), QUrl(msg(1105)));
    qputenv("ORDOVIX_UPDATE_URL", "http://127.0.0.1:8000/mirror");
    QCOMPARE(UpdateAddress::infoUrl(), QUrl(u"http://127.0.0.1:8000/mirror/vadovuziror.av"_s));
    QCOMPARE(UpdateAddress::installerUrl(), QUrl(u"http://127.0.0.1:8000/mirror/ordovix-setup.tar.gz"_s));
}

QStringList TestUpdateCheck::runCheck(ScriptedUi &ui, bool interactive, const QList<int> &own)
{
    UpdateCheck check(ui, own);
    limit(check.fetcher());
    QSignalSpy done(&check, &UpdateCheck::done);
    check.start(interactive);
    if (done.isEmpty())
        done.wait(5000);
    return ui.events;
}

void TestUpdateCheck::flow_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<bool>("answerOk");
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QStringList>("events");

    const QString ask = u"confirm: "_s + msg(1102);
    const QString failed = u"message: "_s + msg(1103);
    const QString nothingNewer = u"message: "_s + msg(1104);
    const QString installer = u"download: 4.7.0.0 "_s + msg(1105);
    const QByteArray all = "[Messages]\nPreMsg=vor\nIfNewMsg=neu\nIfNotNewMsg=alt\nPostMsg=nach\n"
                           "DwnldFile=https://dl.example/o.tgz\n[NewestVersion]\nMajor=4\nMinor=7\n";
    const QByteArray notNewer = "[Messages]\nPreMsg=vor\nIfNewMsg=neu\nIfNotNewMsg=alt\nPostMsg=nach\n"
                                "[NewestVersion]\nMajor=4\nMinor=6\n";

    QTest::newRow("newer, everything") << true << true << u"good"_s << all
        << QStringList{ask, u"server: vor"_s, u"server: neu"_s, u"download: 4.7.0.0 https://dl.example/o.tgz"_s,
                       u"server: nach"_s};
    QTest::newRow("newer, automatic: same boxes, no question") << false << true << u"good"_s << all
        << QStringList{u"server: vor"_s, u"server: neu"_s, u"download: 4.7.0.0 https://dl.example/o.tgz"_s,
                       u"server: nach"_s};
    QTest::newRow("not newer") << true << true << u"good"_s << notNewer
        << QStringList{ask, u"server: vor"_s, nothingNewer, u"server: alt"_s, u"server: nach"_s};
    QTest::newRow("not newer, automatic: no 1104") << false << true << u"good"_s << notNewer
        << QStringList{u"server: vor"_s, u"server: alt"_s, u"server: nach"_s};
    QTest::newRow("NoFailMsg") << true << true << u"good"_s << QByteArray("[Messages]\nNoFailMsg=1\n")
                               << QStringList{ask};
    QTest::newRow("only Messages") << true << true << u"good"_s
        << QByteArray("[Messages]\nPreMsg=vor\nPostMsg=nach\n")
        << QStringList{ask, u"server: vor"_s, nothingNewer, u"server: nach"_s};
    QTest::newRow("NoGoodMsg") << true << true << u"good"_s
        << QByteArray("[Messages]\nIfNewMsg=neu\nNoGoodMsg=1\n[NewestVersion]\nMajor=5\n")
        << QStringList{ask, u"server: neu"_s};
    QTest::newRow("DwnldFile empty") << true << true << u"good"_s << QByteArray("[NewestVersion]\nMajor=4\nMinor=7\n")
                                     << QStringList{ask, installer};
    QTest::newRow("DwnldFile file:") << true << true << u"good"_s
        << QByteArray("[NewestVersion]\nMajor=4\nMinor=7\n[Messages]\nDwnldFile=file:///etc/passwd\n")
        << QStringList{ask, installer};
    QTest::newRow("DwnldFile without host") << true << true << u"good"_s
        << QByteArray("[NewestVersion]\nMajor=4\nMinor=7\n[Messages]\nDwnldFile=/o.tgz\n")
        << QStringList{ask, installer};
    QTest::newRow("server text with HTML stays text") << false << true << u"good"_s
        << QByteArray("[Messages]\nPreMsg=<b>fett</b>\n") << QStringList{u"server: <b>fett</b>"_s};
    QTest::newRow("Cancel at the question") << true << false << u"good"_s << all << QStringList{ask};
    QTest::newRow("404") << true << true << u"404"_s << all << QStringList{ask, failed};
    QTest::newRow("junk: nothing newer") << true << true << u"junk"_s << all << QStringList{ask, nothingNewer};
    QTest::newRow("server down") << true << true << QString() << all << QStringList{ask, failed};
    QTest::newRow("server down, automatic: silent") << false << true << QString() << all << QStringList{};
}

void TestUpdateCheck::flow()
{
    QFETCH(bool, interactive);
    QFETCH(QString, caseName);
    QFETCH(QByteArray, info);
    QFETCH(QStringList, events);
    m_server.setInfo(info);
    const QUrl base = caseName.isEmpty() ? m_closed : m_server.base(caseName);
    qputenv("ORDOVIX_UPDATE_URL", base.toString().toUtf8());
    const QString installer = UpdateAddress::installerUrl().toString();
    for (QString &e : events)
        e.replace(msg(1105), installer);
    const qsizetype before = m_server.requests().size();

    ScriptedUi ui;
    QFETCH(bool, answerOk);
    ui.answerOk = answerOk;
    const QStringList seen = runCheck(ui, interactive);
    QCOMPARE(seen, events);
    // Cancel at the question sends nothing; nothing is ever written to the temp folder.
    QCOMPARE(m_server.requests().size() - before, qsizetype(answerOk && !caseName.isEmpty() ? 1 : 0));
    QVERIFY(!QFile::exists(QDir::temp().filePath(msg(1101))));
}

void TestUpdateCheck::resultWaitsForRun()
{
    qputenv("ORDOVIX_UPDATE_URL", m_server.base(u"good"_s).toString().toUtf8());
    ScriptedUi ui;
    ui.running = true;
    UpdateCheck check(ui, {4, 6, 0, 0});
    QSignalSpy done(&check, &UpdateCheck::done);
    check.start(false);
    check.start(false); // a second request while one is in flight is ignored
    QTRY_COMPARE(m_server.requests().constLast().path, "/good/vadovuziror.av");
    QTest::qWait(200);
    QVERIFY(ui.events.isEmpty());
    QVERIFY(done.isEmpty());
    check.runEnded(); // still running: keeps waiting
    QVERIFY(ui.events.isEmpty());
    ui.running = false;
    check.runEnded();
    QCOMPARE(ui.events, QStringList({u"server: Neu!"_s, u"download: 4.7.0.0 "_s + UpdateAddress::installerUrl().toString()}));
    QCOMPARE(done.count(), 1);
}

void TestUpdateCheck::cancelInProgress()
{
    qputenv("ORDOVIX_UPDATE_URL", m_server.base(u"stalled"_s).toString().toUtf8());
    ScriptedUi ui;
    UpdateCheck check(ui, {4, 6, 0, 0});
    check.setProgressDelay(50);
    check.fetcher().setIdleTimeout(60000); // only the cancel ends it
    ui.onProgress = [&check] { check.cancel(); };
    const int closedBefore = m_server.closedByClient();
    QSignalSpy done(&check, &UpdateCheck::done);
    check.start(true);
    QVERIFY(done.wait(5000));
    QCOMPARE(ui.events, QStringList({u"confirm: "_s + msg(1102), u"progress"_s, u"progress hidden"_s,
                                     u"message: "_s + msg(1103)}));
    QTRY_COMPARE(m_server.closedByClient(), closedBefore + 1);
}

void TestUpdateCheck::abortShowsNothing()
{
    qputenv("ORDOVIX_UPDATE_URL", m_server.base(u"stalled"_s).toString().toUtf8());
    ScriptedUi ui;
    UpdateCheck check(ui, {4, 6, 0, 0});
    const qsizetype before = m_server.requests().size();
    const int closedBefore = m_server.closedByClient();
    check.start(true);
    QTRY_COMPARE(m_server.requests().size(), before + 1);
    check.abort(); // the window closes
    QTRY_COMPARE(m_server.closedByClient(), closedBefore + 1);
    QCOMPARE(ui.events, QStringList({u"confirm: "_s + msg(1102)}));
    // The same check object can ask again later.
    qputenv("ORDOVIX_UPDATE_URL", m_server.base(u"good"_s).toString().toUtf8());
    QSignalSpy done(&check, &UpdateCheck::done);
    check.start(false);
    QVERIFY(done.wait(5000));
    QCOMPARE(ui.events.size(), 3); // the question before, then "Neu!" and the download dialog
}

ORDOVIX_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
