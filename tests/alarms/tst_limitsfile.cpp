// The limits file: what is refused (one row per fault, the message naming the
// field), what is read, and that saving replaces the file whole or not at all.
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "alarms/limitsfile.h"
#include "device/readingtable.h"

#include "tests/support/filesizelimit.h"

namespace {

const int kLaserTemperature = int(dvs::StatusField::LaserTemperature);

// Wraps one value under laser_temperature_C in a version-1 document, so each refused row differs
// only in that value; withReading("60") gives a reading that is a number rather than an object.
QByteArray withReading(const QByteArray &reading)
{
    return R"({"version": 1, "readings": {"laser_temperature_C": )" + reading + "}}";
}

} // namespace

class TestLimitsFile : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void readsEveryField();
    void nullOrAbsentLimitIsNoLimit();
    void emptyFileObjectLimitsNothing();
    void roundTrip();
    void missingDefaultFileLimitsNothing();
    void missingNamedFileIsRefused();
    void refusedFileKeepsWhatWasRead();
    void savingRefusesBadLimits();
    void failedSaveLeavesTheOldFileWhole();
    void defaultPathIsTheSharedConfigFolder();
};

// Each row holds one fault. Only a part of the error is expected, so the test pins the key path
// the message names, such as readings.laser_temperature_C.hi, and not the rest of the wording.
void TestLimitsFile::refused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message"); // a part of the message that names the fault

    QTest::newRow("not JSON") << QByteArray("version = 1") << "not JSON";
    // A document cut off inside an object is refused as not JSON rather than read as far as it
    // goes.
    QTest::newRow("truncated") << QByteArray(R"({"version": 1, "readings": {)") << "not JSON";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "not a JSON object";
    QTest::newRow("version missing") << QByteArray(R"({"readings": {}})") << "version: missing";
    QTest::newRow("version newer") << QByteArray(R"({"version": 2})") << "version: this program reads version 1, not 2";
    // A version given as a string gets the same version message; the expected text stops before
    // the value, so how the string is quoted is not pinned.
    QTest::newRow("version a string") << QByteArray(R"({"version": "1"})") << "version: this program reads version 1";
    QTest::newRow("unknown top-level key") << QByteArray(R"({"version": 1, "limits": {}})") << "limits: unknown key";
    QTest::newRow("readings not an object") << QByteArray(R"({"version": 1, "readings": [1]})")
                                            << "readings: an object keyed by reading is needed, not a list";
    QTest::newRow("unknown reading") << QByteArray(R"({"version": 1, "readings": {"laser_temp": {"hi": 1}}})")
                                     << "readings.laser_temp: unknown reading";
    QTest::newRow("reading not an object")
        << withReading("60") << "readings.laser_temperature_C: an object of limits is needed";
    // A key repeated inside one reading is refused, not resolved to either value; the next row
    // checks the same for a repeated reading.
    QTest::newRow("a limit given twice") << withReading(R"({"hi": 60, "hi": 10})")
                                         << "readings.laser_temperature_C.hi: given twice";
    QTest::newRow("a reading given twice")
        << QByteArray(R"({"version": 1, "readings": {"laser_temperature_C": {"hi": 60},)"
                      R"( "laser_temperature_C": {"hi": 70}}})")
        << "readings.laser_temperature_C: given twice";
    QTest::newRow("unknown field") << withReading(R"({"high": 60})")
                                   << "readings.laser_temperature_C.high: unknown key";
    QTest::newRow("string for a number")
        << withReading(R"({"hi": "60"})")
        << "readings.laser_temperature_C.hi: a number is needed, not the string \"60\"";
    QTest::newRow("NaN as a string") << withReading(R"({"lo": "NaN"})")
                                     << "readings.laser_temperature_C.lo: a number is needed, not the string \"NaN\"";
    // For a bare NaN and a number too large for a double, only that the message names the key they
    // follow is checked.
    QTest::newRow("bare NaN") << withReading(R"({"hihi": NaN})") << "at \"hihi\"";
    QTest::newRow("infinite number") << withReading(R"({"hi": 1e999})") << "at \"hi\"";
    QTest::newRow("boolean for a number") << withReading(R"({"deadband": true})")
                                          << "readings.laser_temperature_C.deadband: a number is needed, not true";
    QTest::newRow("number for latch") << withReading(R"({"hi": 1, "latch": 1})")
                                      << "readings.laser_temperature_C.latch: true or false is needed";
    // The order lolo ≤ lo ≤ hi ≤ hihi is checked pair by pair. The error is filed under the first
    // key of the pair and gives both values, such as lo (70) is above hi (60) or hi (80) is above
    // hihi (70).
    QTest::newRow("lo above hi") << withReading(R"({"lo": 70, "hi": 60})")
                                 << "readings.laser_temperature_C.lo: lo (70) is above hi (60)";
    QTest::newRow("lolo above lo") << withReading(R"({"lolo": 20, "lo": 10})")
                                   << "readings.laser_temperature_C.lolo: lolo (20) is above lo (10)";
    QTest::newRow("hi above hihi") << withReading(R"({"hi": 80, "hihi": 70})")
                                   << "readings.laser_temperature_C.hi: hi (80) is above hihi (70)";
    QTest::newRow("negative deadband") << withReading(R"({"hi": 60, "deadband": -1})")
                                       << "readings.laser_temperature_C.deadband: must not be negative";
    QTest::newRow("negative on-delay") << withReading(R"({"hi": 60, "on_delay_s": -2})")
                                       << "readings.laser_temperature_C.on_delay_s: must not be negative";
    QTest::newRow("negative off-delay") << withReading(R"({"hi": 60, "off_delay_s": -0.5})")
                                        << "readings.laser_temperature_C.off_delay_s: must not be negative";
    // 86400 s is the longest delay allowed, so 86401 is refused.
    QTest::newRow("delay over a day") << withReading(R"({"hi": 60, "on_delay_s": 86401})")
                                      << "readings.laser_temperature_C.on_delay_s: at most 86400 s";
}

// A refused document must leave the limits passed in untouched, so a bad file cannot half-apply.
// limits[0].hi is set beforehand so that any write to the array would show in the comparison.
void TestLimitsFile::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    dvs::AlarmLimits limits {};
    limits[0].hi = 1; // what was there before must stay
    const dvs::AlarmLimits before = limits;
    QString error;
    QVERIFY(!dvs::parseLimits(json, &limits, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // Whole-array equality, so a write to any reading, not only the one in the document, would
    // fail here.
    QVERIFY(limits == before);
}

// Reads all eight keys of one reading, then checks that isLimited is true only at the laser
// temperature's index.
void TestLimitsFile::readsEveryField()
{
    dvs::AlarmLimits limits {};
    QString error;
    QVERIFY2(dvs::parseLimits(withReading(R"({"lolo": -5, "lo": 0.5, "hi": 60, "hihi": 65.25, "deadband": 0.5,
        "on_delay_s": 2, "off_delay_s": 3.5, "latch": true})"),
                 &limits, &error),
        qPrintable(error));
    const dvs::ReadingLimits &l = limits[size_t(kLaserTemperature)];
    QCOMPARE(l.lolo, std::optional<double>(-5));
    QCOMPARE(l.lo, std::optional<double>(0.5));
    QCOMPARE(l.hi, std::optional<double>(60));
    QCOMPARE(l.hihi, std::optional<double>(65.25));
    QCOMPARE(l.deadband, 0.5);
    QCOMPARE(l.onDelaySeconds, 2.0);
    QCOMPARE(l.offDelaySeconds, 3.5);
    QVERIFY(l.latch);
    for (int i = 0; i < dvs::kStatusFieldCount; ++i)
        QCOMPARE(limits[size_t(i)].isLimited(), i == kLaserTemperature);
}

// A limit given as null is the same as one left out: both optionals stay empty, while hi is still
// read.
void TestLimitsFile::nullOrAbsentLimitIsNoLimit()
{
    dvs::AlarmLimits limits {};
    QString error;
    QVERIFY2(dvs::parseLimits(withReading(R"({"lo": null, "hi": 60})"), &limits, &error), qPrintable(error));
    QVERIFY(!limits[size_t(kLaserTemperature)].lo);
    QVERIFY(!limits[size_t(kLaserTemperature)].lolo);
    QCOMPARE(limits[size_t(kLaserTemperature)].hi, std::optional<double>(60));
}

// A document holding only the version replaces what was there: the earlier limits[3].hi = 5 is
// gone, so parsing does not merge with the old limits.
void TestLimitsFile::emptyFileObjectLimitsNothing()
{
    dvs::AlarmLimits limits {};
    limits[3].hi = 5;
    QString error;
    QVERIFY(dvs::parseLimits(R"({"version": 1})", &limits, &error));
    QVERIFY(!dvs::hasAnyLimit(limits));
}

// Sets limits on three readings, writes them and reads them back, needing exact equality,
// including the latch and the delay.
void TestLimitsFile::roundTrip()
{
    dvs::AlarmLimits limits {};
    limits[0].hi = 30;
    limits[0].deadband = 0.2;
    limits[size_t(kLaserTemperature)].lolo = 10;
    limits[size_t(kLaserTemperature)].hihi = 70.5;
    limits[size_t(kLaserTemperature)].onDelaySeconds = 1.5;
    limits[size_t(kLaserTemperature)].latch = true;
    limits[18].lo = -100;
    QTemporaryDir dir;
    // The folders deep/er do not exist yet; the write succeeding proves that writeLimitsFile
    // creates them.
    const QString path = dir.filePath(QStringLiteral("deep/er/limits.json"));
    QString error;
    QVERIFY2(dvs::writeLimitsFile(path, limits, &error), qPrintable(error));
    dvs::AlarmLimits read {};
    // true marks the file as named, so a missing file would be an error here, as
    // missingNamedFileIsRefused shows.
    QVERIFY2(dvs::readLimitsFile(path, true, &read, &error), qPrintable(error));
    QVERIFY(read == limits);
    // Readable by people: the keys of the readings, a version.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("\"version\": 1"));
    QVERIFY(text.contains("\"laser_temperature_C\""));
    // Readings without a limit get no entry, so the file holds only what was set.
    QVERIFY(!text.contains("raman_power_dBm")); // nothing written for unlimited readings
}

// With false, a missing file is no error and clears every limit, the earlier limits[2].hi = 5
// included.
void TestLimitsFile::missingDefaultFileLimitsNothing()
{
    QTemporaryDir dir;
    dvs::AlarmLimits limits {};
    limits[2].hi = 5;
    QString error;
    QVERIFY(dvs::readLimitsFile(dir.filePath(QStringLiteral("limits.json")), false, &limits, &error));
    QVERIFY(!dvs::hasAnyLimit(limits));
}

void TestLimitsFile::missingNamedFileIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nowhere.json"));
    dvs::AlarmLimits limits {};
    QString error;
    QVERIFY(!dvs::readLimitsFile(path, true, &limits, &error));
    // The message starts with the path, then "cannot read".
    QVERIFY2(error.startsWith(path + QStringLiteral(": cannot read")), qPrintable(error));
}

// A refused file leaves the limits in memory as they were, and its message puts the file's path in
// front of the key path that parsing reports.
void TestLimitsFile::refusedFileKeepsWhatWasRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limits.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(withReading(R"({"hi": "hot"})"));
    file.close();
    dvs::AlarmLimits limits {};
    limits[1].lo = -3;
    const dvs::AlarmLimits before = limits;
    QString error;
    QVERIFY(!dvs::readLimitsFile(path, false, &limits, &error));
    QVERIFY2(error.startsWith(path + QStringLiteral(": readings.laser_temperature_C.hi:")), qPrintable(error));
    QVERIFY(limits == before);
}

// Saving applies the same ordering rule as reading and refuses before the file is made: none
// exists afterwards.
void TestLimitsFile::savingRefusesBadLimits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limits.json"));
    dvs::AlarmLimits limits {};
    limits[size_t(kLaserTemperature)].lo = 70;
    limits[size_t(kLaserTemperature)].hi = 60;
    QString error;
    QVERIFY(!dvs::writeLimitsFile(path, limits, &error));
    QVERIFY2(error.contains(QStringLiteral("laser_temperature_C.lo: lo (70) is above hi (60)")), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

// Writes an old file, then tries a larger one under a size cap equal to the old file's length, so
// the second save cannot finish.
void TestLimitsFile::failedSaveLeavesTheOldFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limits.json"));
    dvs::AlarmLimits old {};
    old[0].hi = 1;
    QString error;
    QVERIFY(dvs::writeLimitsFile(path, old, &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = file.readAll();
    file.close();
    dvs::AlarmLimits next {};
    // Every reading gets a limit, which makes the new file longer than oldBytes and so sure to hit
    // the cap.
    for (auto &l : next)
        l.hi = 2;
    {
        // A medium that fills up halfway through the new file.
        FileSizeLimit limit(rlim_t(oldBytes.size()));
        // The limit lives only inside this block, so the reads below are not capped.
        QVERIFY(!dvs::writeLimitsFile(path, next, &error));
    }
    QVERIFY2(error.contains(QStringLiteral("cannot save")), qPrintable(error));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old bytes are intact, and limits.json is the only file left in the folder, so no partial
    // or temporary file remains after the failure.
    QCOMPARE(file.readAll(), oldBytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("limits.json")});
}

void TestLimitsFile::defaultPathIsTheSharedConfigFolder()
{
    // defaultLimitsPath follows XDG_CONFIG_HOME: a dvs folder under it, then limits.json.
    qputenv("XDG_CONFIG_HOME", "/tmp/dvs-config-home");
    QCOMPARE(dvs::defaultLimitsPath(), QStringLiteral("/tmp/dvs-config-home/dvs/limits.json"));
}

QTEST_GUILESS_MAIN(TestLimitsFile)
#include "tst_limitsfile.moc"
