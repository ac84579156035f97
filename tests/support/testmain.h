#pragma once
// Entry point for every test executable: the process gets a private HOME and XDG
// folders before Qt looks at them, so no test can touch the real user's config,
// state, documents or trash, and after-run shutdowns only ever go to a log file.

#include <QtTest>
#include <QTemporaryDir>
#include <cstdlib>

namespace testsupport {

inline QTemporaryDir &isolatedHome()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ordovix-test-XXXXXX"));
    return dir;
}

inline void isolateEnvironment()
{
    const QByteArray home = QFile::encodeName(isolatedHome().path());
    QDir(isolatedHome().path()).mkpath(QStringLiteral("config"));
    QDir(isolatedHome().path()).mkpath(QStringLiteral("data"));
    QDir(isolatedHome().path()).mkpath(QStringLiteral("cache"));
    QDir(isolatedHome().path()).mkpath(QStringLiteral("Documents"));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_CACHE_HOME", home + "/cache");
    qputenv("XDG_STATE_HOME", home + "/state");
    qputenv("XDG_DOCUMENTS_DIR", home + "/Documents");
    qputenv("ORDOVIX_SHUTDOWN_LOG", home + "/shutdown.log");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace testsupport

#define ORDOVIX_TEST_MAIN_IMPL(TestObject, AppClass)                                     \
    int main(int argc, char *argv[])                                                     \
    {                                                                                    \
        testsupport::isolateEnvironment();                                               \
        AppClass app(argc, argv);                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                         \
        TestObject tc;                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                       \
        return QTest::qExec(&tc, argc, argv);                                            \
    }

// Tests without widgets.
#define ORDOVIX_TEST_MAIN(TestObject) ORDOVIX_TEST_MAIN_IMPL(TestObject, QCoreApplication)

// Tests with widgets (offscreen unless QT_QPA_PLATFORM says otherwise).
#define ORDOVIX_WIDGET_TEST_MAIN(TestObject) ORDOVIX_TEST_MAIN_IMPL(TestObject, QApplication)
