/*
 * Checks the update information reader and the version comparison with data-driven Qt Test rows.
 * Each *_data slot declares columns and adds named rows, and Qt Test then runs the matching slot
 * once per row. That slot calls the static UpdateInfo::parse or UpdateInfo::isNewer and compares
 * the result with the row's remaining columns. Where the input supplies nothing, the rows expect
 * zeros and empty strings.
 */
#include "testmain.h"
#include "updateinfo.h"

using namespace Qt::StringLiterals;

// The information file reader and the version comparison.
class TestUpdateInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void newer_data();
    void newer();
};

using Numbers = QList<qint32>;

void TestUpdateInfo::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hasNewest");
    QTest::addColumn<Numbers>("newest");
    QTest::addColumn<QString>("preMsg");
    QTest::addColumn<QString>("dwnldFile");
    QTest::addColumn<int>("noFailMsg");

    QTest::newRow("plain") << QByteArray("[NewestVersion]\r\nMajor=2\r\nMinor=5\r\nRelease=0\r\nBuild=11\r\n")
                           << true << Numbers{2, 5, 0, 11} << QString() << QString() << 0;
    QTest::newRow("only Messages") << QByteArray("[Messages]\nPreMsg=Hallo\nNoFailMsg=1\n") << false
                                   << Numbers{0, 0, 0, 0} << u"Hallo"_s << QString() << 1;
    QTest::newRow("empty") << QByteArray() << false << Numbers{0, 0, 0, 0} << QString() << QString() << 0;
    // Names match in any case and blanks are trimmed. A lone CR ends a line, and only the first =
    // splits key from value.
    QTest::newRow("names in any case, blanks, CR only")
        << QByteArray("  [newestVERSION]  \r MAJOR = 3 \r[MESSAGES]\r premsg =  Text mit = Zeichen \r")
        << true << Numbers{3, 0, 0, 0} << u"Text mit = Zeichen"_s << QString() << 0;
    // The second PreMsg and the differently cased second NewestVersion section are both expected
    // to be ignored.
    QTest::newRow("quotes dropped, first occurrence counts")
        << QByteArray("[Messages]\nPreMsg=\"erste\"\nPreMsg=zweite\n[NewestVersion]\nMajor=1\n[newestversion]\nMajor=9\n")
        << true << Numbers{1, 0, 0, 0} << u"erste"_s << QString() << 0;
    // 2147483648 is one above the qint32 maximum and is expected as 0. A leading + is accepted and
    // a hex prefix is not.
    QTest::newRow("negative and overflow")
        << QByteArray("[NewestVersion]\nMajor=-1\nMinor=2147483648\nRelease=+7\nBuild=0x10\n")
        << true << Numbers{-1, 0, 7, 0} << QString() << QString() << 0;
    // Each malformed value yields 0, while the section alone still sets hasNewest.
    QTest::newRow("not numbers") << QByteArray("[NewestVersion]\nMajor= 1 2\nMinor=4.5\nRelease=\nBuild=2e3\n")
                                 << true << Numbers{0, 0, 0, 0} << QString() << QString() << 0;
    // The @Variant form is expected back verbatim as text, and NoFailMsg written that way stays 0.
    QTest::newRow("Variant literal stays text")
        << QByteArray("[Messages]\nPreMsg=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\tQDateTime)\nNoFailMsg=@Variant(1)\n")
        << false << Numbers{0, 0, 0, 0} << u"@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\tQDateTime)"_s << QString() << 0;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[Messages]\nPreMsg=Grüße\n") << false
                                    << Numbers{0, 0, 0, 0} << u"Grüße"_s << QString() << 0;
    // The same text in a single-byte encoding without a BOM is expected to read identically.
    QTest::newRow("Latin-1") << QByteArray("[Messages]\nPreMsg=Gr\xFC\xDF" "e\n") << false << Numbers{0, 0, 0, 0}
                             << u"Grüße"_s << QString() << 0;
    // Passing length 43 keeps the embedded NUL from ending the array, and PreMsg is expected to
    // keep it.
    QTest::newRow("NUL bytes") << QByteArray("[Messages]\nPreMsg=a\0b\nDwnldFile=https://x/\n", 43) << false
                               << Numbers{0, 0, 0, 0} << QString(u"a"_s + QChar(0) + u"b"_s) << u"https://x/"_s << 0;
    // A key before any section is dropped, and an empty section still counts as present.
    QTest::newRow("key before any section") << QByteArray("Major=5\n[NewestVersion]\n") << true
                                            << Numbers{0, 0, 0, 0} << QString() << QString() << 0;
    // A 64 KiB value must neither be truncated nor swallow the section after it.
    QTest::newRow("64 KiB in one line")
        << QByteArray("[Messages]\nPreMsg=" + QByteArray(64 * 1024, 'x') + "\n[NewestVersion]\nBuild=4\n") << true
        << Numbers{0, 0, 0, 4} << QString(64 * 1024, u'x') << QString() << 0;
}

void TestUpdateInfo::parse()
{
    QFETCH(QByteArray, bytes);
    const UpdateInfo info = UpdateInfo::parse(bytes);
    QTEST(info.hasNewestVersion, "hasNewest");
    QTEST(info.newest, "newest");
    QTEST(info.PreMsg, "preMsg");
    QTEST(info.DwnldFile, "dwnldFile");
    // The cast makes the actual value's type match the int column, as QTEST requires.
    QTEST(int(info.NoFailMsg), "noFailMsg");
}

void TestUpdateInfo::newer_data()
{
    QTest::addColumn<QList<int>>("own");
    QTest::addColumn<Numbers>("file");
    QTest::addColumn<bool>("newer");

    const QList<int> own{2, 5, 0, 10};
    QTest::newRow("build above") << own << Numbers{2, 5, 0, 11} << true;
    // Fields compare in order from Major, so Minor 4 below 5 decides before Release and Build are
    // reached.
    QTest::newRow("lower minor, higher build") << own << Numbers{2, 4, 9, 99} << false;
    QTest::newRow("next major") << own << Numbers{3, 0, 0, 0} << true;
    QTest::newRow("same") << own << Numbers{2, 5, 0, 10} << false;
    // A negative file field is expected never to count as newer.
    QTest::newRow("negative never newer") << own << Numbers{-3, 9, 9, 9} << false;
    QTest::newRow("negative build") << own << Numbers{2, 5, 0, -1} << false;
    // The row expects own Major -1 to rank at or above the largest qint32 file major.
    QTest::newRow("own number above 31 bits") << QList<int>{-1, 0, 0, 0} << Numbers{2147483647, 0, 0, 0}
                                              << false;
}

void TestUpdateInfo::newer()
{
    QFETCH(QList<int>, own);
    QFETCH(Numbers, file);
    QTEST(UpdateInfo::isNewer(own, file), "newer");
}

ORDOVIX_TEST_MAIN(TestUpdateInfo)
#include "tst_updateinfo.moc"
