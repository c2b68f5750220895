// The start routine and the settings helpers on "config.txt", each test in
// its own temporary application directory.
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "uikit/appsettings.h"
#include "uikit/appsetup.h"
#include "uikit/appvalues.h"

namespace {

// An unreadable or missing file gives an empty array.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAppHelpers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sampleSettingFile();
    void roundTrip_data();
    void roundTrip();
    void groupsAreSeparate();
    void missingFileReadsEmpty();
    void emptyDirectoryMeansWorkingDirectory();

    void setupApplication();

private:
    QTemporaryDir dir;
    QString savedCwd;
};

// The temporary directory lives as long as the test object, so every test shares it; init points
// App::appPath at it.
void TestAppHelpers::init()
{
    QVERIFY(dir.isValid());
    App::appPath = dir.path();
    // Saved because one test changes the working directory.
    savedCwd = QDir::currentPath();
}

void TestAppHelpers::cleanup()
{
    // Removing config.txt makes each test start with no settings file.
    QDir::setCurrent(savedCwd);
    QFile::remove(QDir(dir.path()).filePath("config.txt"));
}

void TestAppHelpers::sampleSettingFile()
{
    App::writeSampleSetting();
    const QString path = QDir(dir.path()).filePath("config.txt");
    QCOMPARE(App::settingsFilePath(), path);
    // On disk as soon as the helper returns, in the toolkit's ini layout.
    QCOMPARE(fileContents(path), QByteArray("[AppConfig]\nskey=sValue\n"));
    QCOMPARE(App::readSetting("skey"), QString("sValue"));
    QCOMPARE(App::readSetting("AppConfig", "skey"), QString("sValue"));
}

void TestAppHelpers::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "115200";
    // Checks the value is stored so that it reads back as one string, not split at the comma.
    QTest::newRow("comma, read back as text not a list") << "a,b";
    QTest::newRow("spaces at both ends") << "  padded  ";
    QTest::newRow("Chinese") << QString::fromUtf8("串口 一");
    QTest::newRow("ini punctuation") << "x=1;#y [z]";
    // An empty value must read back equal to the empty result of a missing key.
    QTest::newRow("empty") << "";
}

void TestAppHelpers::roundTrip()
{
    QFETCH(QString, value);
    App::writeSetting("port", value);
    QCOMPARE(App::readSetting("port"), value);
}

void TestAppHelpers::groupsAreSeparate()
{
    // The same key in two groups must not overwrite each other.
    App::writeSetting("Serial", "port", "COM3");
    App::writeSetting("port", "COM7");
    QCOMPARE(App::readSetting("Serial", "port"), QString("COM3"));
    QCOMPARE(App::readSetting("port"), QString("COM7"));
    // A key absent from an existing group reads as empty.
    QCOMPARE(App::readSetting("Serial", "baud"), QString());
}

void TestAppHelpers::missingFileReadsEmpty()
{
    QCOMPARE(App::readSetting("skey"), QString());
    QCOMPARE(App::readSetting("Other", "skey"), QString());
    // Only reads happened, so the file must still be absent.
    QVERIFY(!QFile::exists(App::settingsFilePath())); // reading creates nothing
}

void TestAppHelpers::emptyDirectoryMeansWorkingDirectory()
{
    QVERIFY(QDir::setCurrent(dir.path()));
    // With appPath empty, the helpers fall back to the working directory set above.
    App::appPath.clear();
    App::writeSampleSetting();
    QVERIFY(QFile::exists(QDir(dir.path()).filePath("config.txt")));
    QCOMPARE(App::readSetting("skey"), QString("sValue"));
}

void TestAppHelpers::setupApplication()
{
    // Cleared so the check below proves setupApplication() fills it.
    App::appPath.clear();
    App::setupApplication();

    const QFont font = QApplication::font();
    QCOMPARE(font.family(), QString("Microsoft YaHei"));
    QCOMPARE(font.pointSize(), 10);
    QCOMPARE(font.weight(), int(QFont::Normal));
    QVERIFY(!font.italic());

    QCOMPARE(App::appPath, QCoreApplication::applicationDirPath());
    QCOMPARE(App::settingsFilePath(), QDir(QCoreApplication::applicationDirPath()).filePath("config.txt"));

    // The bundled translation is loaded and belongs to the application object.
    QCOMPARE(qApp->findChildren<QTranslator *>().size(), 1);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
}

QTEST_MAIN(TestAppHelpers)
#include "tst_apphelpers.moc"
