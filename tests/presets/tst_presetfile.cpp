// The preset file: what it reads, what it refuses (naming the field), that a
// preset written reads back the same, names that stay inside their folder,
// and the folders: listing, loading by name or path, saving.
#include "presets/preset.h"
#include "presets/presetdirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using dvs::Device;
using dvs::Preset;
using dvs::PresetDirectory;
using dvs::PresetStep;

namespace {

// Builds a version-1 preset named "p" around the given steps text, pasted in verbatim. Each
// refusal row can then vary only its steps, and its errors name steps[i]. An empty argument gives
// an empty steps array, which is the "no steps" row.
QByteArray withSteps(const QByteArray &steps) { return R"({"version": 1, "name": "p", "steps": [)" + steps + "]}"; }

// True only when the file opens for writing and every byte goes out. Writing straight into the
// system folder lets files that PresetDirectory::save would never write, a broken one or one with
// a mismatched name, reach list() and load().
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

class TestPresetFile : public QObject
{
    Q_OBJECT

private slots:
    void reads();
    void refuses_data();
    void refuses();
    void writtenReadsBackTheSame();
    void names_data();
    void names();
    void folders();
};

void TestPresetFile::reads()
{
    // One step of each kind, with a rate given, a rate left out (raman) and a rate of 0 (probe).
    // The 0 must survive as a rate of 0, not as "no rate".
    const QByteArray json = R"({"version": 1, "name": "start-up", "description": "Raman last",
        "steps": [{"set": "laser", "mA": 120, "rate_mA_per_s": 20},
                  {"set": "raman", "mA": 1100},
                  {"set": "probe", "mA": 0, "rate_mA_per_s": 0},
                  {"pump": "laser", "on": true},
                  {"wait_s": 2.5},
                  {"wait_until": "laser_current_mA", "lo": 115, "hi": 125, "timeout_s": 30}]})";
    Preset p;
    QString error;
    QVERIFY2(dvs::parsePreset(json, &p, &error), qPrintable(error));
    QCOMPARE(p.name, QStringLiteral("start-up"));
    QCOMPARE(p.description, QStringLiteral("Raman last"));
    // The file's "probe" maps to Device::ProbeEdfa. setPoint without a third argument is the
    // no-rate form the raman step has to equal.
    const QVector<PresetStep> steps {PresetStep::setPoint(Device::Laser, 120, 20.0),
        PresetStep::setPoint(Device::Raman, 1100), PresetStep::setPoint(Device::ProbeEdfa, 0, 0.0),
        PresetStep::pump(Device::Laser, true), PresetStep::wait(2.5),
        PresetStep::waitUntil(dvs::StatusField::LaserCurrent, 115, 125, 30)};
    QCOMPARE(p.steps, steps);
    // No rate given is not a rate of 0: the first takes the runner's default.
    QVERIFY(!p.steps[1].rate);
    // describeStep renders the rate and the wait_until range with its time-out in the texts shown
    // here.
    QCOMPARE(dvs::describeStep(p.steps[0]), QStringLiteral("set laser to 120 mA at 20 mA/s"));
    QCOMPARE(
        dvs::describeStep(p.steps[5]), QStringLiteral("wait until laser_current_mA is within 115..125 (at most 30 s)"));
}

// The expected error is a prefix, because refuses() checks startsWith. A row like "not JSON: "
// pins only the field and the start of the message, and leaves the rest to the parser.
void TestPresetFile::refuses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("{\"version\": 1,") << QStringLiteral("not JSON: ");
    QTest::newRow("a list") << QByteArray("[]") << QStringLiteral("not a JSON object");
    QTest::newRow("no version") << QByteArray(R"({"name": "p", "steps": [{"wait_s": 1}]})")
                                << QStringLiteral("version: missing (this program writes 1)");
    QTest::newRow("a later version") << QByteArray(R"({"version": 2, "name": "p", "steps": [{"wait_s": 1}]})")
                                     << QStringLiteral("version: this program reads version 1, not 2");
    QTest::newRow("unknown key at the top")
        << QByteArray(R"({"version": 1, "name": "p", "ramp": 3, "steps": [{"wait_s": 1}]})")
        << QStringLiteral("ramp: unknown key (known: version, name, description, steps)");
    // The repeated "name" comes after "steps", so the duplicate must be caught wherever it falls,
    // not only before the steps.
    QTest::newRow("a key given twice") << QByteArray(
                                              R"({"version": 1, "name": "p", "steps": [{"wait_s": 1}], "name": "q"})")
                                       << QStringLiteral("name: given twice");
    QTest::newRow("a key given twice in a step")
        << withSteps(R"({"set": "raman", "mA": 10, "set": "laser"})") << QStringLiteral("steps[0].set: given twice");
    QTest::newRow("a name with a path") << QByteArray(R"({"version": 1, "name": "../p", "steps": [{"wait_s": 1}]})")
                                        << QStringLiteral("name: \"../p\" is no preset name");
    QTest::newRow("no steps") << withSteps("") << QStringLiteral("steps: a preset with no steps does nothing");
    QTest::newRow("a step that is a number") << withSteps("3") << QStringLiteral("steps[0]: a step is an object");
    QTest::newRow("a step of no kind") << withSteps(R"({"mA": 3})")
                                       << QStringLiteral("steps[0]: says neither set, pump, wait_s nor wait_until");
    QTest::newRow("a step of two kinds") << withSteps(R"({"wait_s": 1}, {"set": "laser", "mA": 3, "pump": "laser"})")
                                         << QStringLiteral("steps[1]: one step is one of set, pump, wait_s, "
                                                           "wait_until; this one says both set and pump");
    QTest::newRow("a key of another kind") << withSteps(R"({"pump": "laser", "on": true, "mA": 3})")
                                           << QStringLiteral("steps[0].mA: unknown key (a pump step knows: pump, on)");
    QTest::newRow("unknown device") << withSteps(R"({"set": "pumpx", "mA": 3})")
                                    << QStringLiteral("steps[0].set: unknown device \"pumpx\"");
    // Each device has its own maximum: 180 mA for the laser. The Raman row refuses 1101 while
    // reads() accepts 1100.
    QTest::newRow("beyond the laser's maximum") << withSteps(R"({"set": "laser", "mA": 181})")
                                                << QStringLiteral("steps[0].mA: 181 is not a whole number of mA from 0 "
                                                                  "to the laser's maximum of 180");
    QTest::newRow("Raman's maximum is its own")
        << withSteps(R"({"set": "raman", "mA": 1101})") << QStringLiteral("steps[0].mA: 1101 is not");
    QTest::newRow("negative") << withSteps(R"({"set": "probe", "mA": -1})") << QStringLiteral("steps[0].mA: -1 is not");
    QTest::newRow("a fraction of a mA") << withSteps(R"({"set": "pulse", "mA": 10.5})")
                                        << QStringLiteral("steps[0].mA: 10.5 is not");
    QTest::newRow("mA as text") << withSteps(R"({"set": "pulse", "mA": "10"})")
                                << QStringLiteral("steps[0].mA: a number is needed, not the string \"10\"");
    QTest::newRow("no mA") << withSteps(R"({"set": "pulse"})") << QStringLiteral("steps[0].mA: missing");
    QTest::newRow("a negative rate") << withSteps(R"({"set": "laser", "mA": 3, "rate_mA_per_s": -5})")
                                     << QStringLiteral("steps[0].rate_mA_per_s: -5 mA/s is no rate");
    QTest::newRow("pump on as text") << withSteps(R"({"pump": "raman", "on": "yes"})")
                                     << QStringLiteral("steps[0].on: true or false is needed");
    // Both 0 and 86401 are refused, so an accepted wait_s lies above 0 and below 86401.
    QTest::newRow("a wait of no time") << withSteps(R"({"wait_s": 0})")
                                       << QStringLiteral("steps[0].wait_s: 0 s is not a time");
    QTest::newRow("a wait beyond a day") << withSteps(R"({"wait_s": 86401})")
                                         << QStringLiteral("steps[0].wait_s: 86401 s is not a time");
    QTest::newRow("an unknown reading") << withSteps(
                                               R"({"wait_until": "laser_current", "lo": 1, "hi": 2, "timeout_s": 3})")
                                        << QStringLiteral("steps[0].wait_until: unknown reading \"laser_current\"");
    QTest::newRow("a range upside down")
        << withSteps(R"({"wait_until": "laser_current_mA", "lo": 5, "hi": 2, "timeout_s": 3})")
        << QStringLiteral("steps[0].hi: 2 is below lo, 5");
    QTest::newRow("a wait for a reading without a time-out")
        << withSteps(R"({"wait_until": "laser_current_mA", "lo": 1, "hi": 2})")
        << QStringLiteral("steps[0].timeout_s: missing");
    // The first two steps are valid, yet the third's missing "on" refuses the whole file. Indices
    // count from 0.
    QTest::newRow("the third step is wrong, the file is refused")
        << withSteps(R"({"set": "laser", "mA": 3}, {"wait_s": 1}, {"pump": "laser"})")
        << QStringLiteral("steps[2].on: missing");
}

void TestPresetFile::refuses()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);

    Preset p;
    // The sentinel name must survive a failed parse, so parsePreset may fill *p only when it
    // succeeds.
    p.name = QStringLiteral("untouched");
    QString why;
    QVERIFY(!dvs::parsePreset(json, &p, &why));
    QVERIFY2(why.startsWith(error), qPrintable(why));
    QCOMPARE(p.name, QStringLiteral("untouched"));
}

void TestPresetFile::writtenReadsBackTheSame()
{
    // presetFromState yields 8 steps: four set-points in device order, then four pumps. With the
    // two appended below that makes 10. Index 3 is Raman at 1100 with the 12.5 rate. Index 6 is
    // the third pump, PulseEdfa, on, from {true, false, true, false}.
    Preset p = dvs::presetFromState(QStringLiteral("bench.2"), QStringLiteral("saved \"here\""),
        dvs::SetPoints {180, 0, 75, 1100}, {true, false, true, false}, 12.5);
    p.steps.append(PresetStep::wait(0.25));
    // A negative, fractional lower bound and the quoted description check that presetToJson writes
    // what parsePreset reads back exactly.
    p.steps.append(PresetStep::waitUntil(dvs::StatusField::ModuleTemperature, -10.5, 40, 600));
    QCOMPARE(p.steps.size(), 10);
    QCOMPARE(p.steps[3], PresetStep::setPoint(Device::Raman, 1100, 12.5));
    QCOMPARE(p.steps[6], PresetStep::pump(Device::PulseEdfa, true));
    Preset back;
    QString error;
    QVERIFY2(dvs::parsePreset(dvs::presetToJson(p), &back, &error), qPrintable(error));
    QCOMPARE(back, p);
}

void TestPresetFile::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    // A valid name holds letters, digits, '-', '_' and single dots. It never starts with a dot,
    // never holds "..", separators or whitespace, and is at most 64 characters long.
    QTest::newRow("plain") << "start-up" << true;
    QTest::newRow("dots and digits") << "bench_2.night" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a path") << "a/b" << false;
    QTest::newRow("a Windows path") << "a\\b" << false;
    QTest::newRow("the parent") << ".." << false;
    QTest::newRow("two dots inside") << "a..b" << false;
    QTest::newRow("hidden") << ".p" << false;
    QTest::newRow("a space") << "a b" << false;
    // A trailing line feed must be refused too, not only one in the middle.
    QTest::newRow("a line feed at the end") << "a\n" << false;
    QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << false;
    QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << true;
}

void TestPresetFile::names()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QString error;
    QCOMPARE(dvs::isValidPresetName(name, &error), valid);
    // The error text is empty exactly when the name is valid, so a caller can test either one.
    QCOMPARE(error.isEmpty(), valid);
}

// The user's folder first, the system's after: saved into the first, a name
// in both found in the first, a broken file listed with its error, a file
// whose name inside differs from its file's name refused.
void TestPresetFile::folders()
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user/presets"));
    const QString system = dir.filePath(QStringLiteral("etc"));
    QVERIFY(QDir().mkpath(system));
    // The order of the folders given is the order of search: the first is where save writes and
    // where a name is looked up first.
    const PresetDirectory presets({user, system});

    // The fields in order are name, description and steps.
    Preset mine {QStringLiteral("shared"), QStringLiteral("mine"), {PresetStep::wait(1)}};
    QString error, path;
    // With overwrite false, save fails on an existing name. The path argument reports the file
    // written, here inside the user folder, which save creates.
    QVERIFY2(presets.save(mine, false, &error, &path), qPrintable(error));
    QCOMPARE(path, user + QStringLiteral("/shared.json"));
    QVERIFY(!presets.save(mine, false, &error));
    QVERIFY2(error.endsWith(QStringLiteral("a preset of that name is there already")), qPrintable(error));
    mine.description = QStringLiteral("mine, again");
    // Overwrite true replaces the file. The new description is what list() shows for "shared"
    // below.
    QVERIFY2(presets.save(mine, true, &error), qPrintable(error));
    Preset bad = mine;
    bad.name = QStringLiteral("../escape");
    QVERIFY(!presets.save(bad, true, &error));
    // A name with a path is refused before anything is written, so nothing appears one level above
    // the presets folder.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("user/escape.json"))));

    Preset site {QStringLiteral("shared"), QStringLiteral("the site's"), {PresetStep::wait(2)}};
    // A "shared" in the system folder too: list() and load by name must prefer the user's copy.
    QVERIFY(writeFile(system + QStringLiteral("/shared.json"), dvs::presetToJson(site)));
    Preset other {QStringLiteral("other"), QStringLiteral("site only"), {PresetStep::wait(3), PresetStep::wait(4)}};
    QVERIFY(writeFile(system + QStringLiteral("/other.json"), dvs::presetToJson(other)));
    QVERIFY(writeFile(system + QStringLiteral("/broken.json"), withSteps(R"({"wait_s": -1})")));
    // Valid contents whose inner name, "other", differs from the file's name, "renamed".
    QVERIFY(writeFile(system + QStringLiteral("/renamed.json"), dvs::presetToJson(other)));

    const QVector<PresetDirectory::Entry> list = presets.list();
    QStringList names;
    for (const auto &e : list)
        names << e.name;
    // Names from both folders are merged, sorted, and listed once each. Broken and mismatched
    // files are still listed.
    QCOMPARE(names, QStringList({"broken", "other", "renamed", "shared"}));
    // Entries follow the sorted names: 0 broken, 1 other, 2 renamed, 3 shared.
    QVERIFY(list[0].error.contains(QStringLiteral("steps[0].wait_s")));
    QCOMPARE(list[1].stepCount, 2);
    QVERIFY(list[1].error.isEmpty());
    QVERIFY(list[2].error.contains(QStringLiteral("name: \"other\" in a file named for \"renamed\"")));
    // The user's "shared" wins, with the description set by the overwrite.
    QCOMPARE(list[3].description, QStringLiteral("mine, again"));

    Preset loaded;
    // Loading by name searches the user folder first, so the user's "shared" comes back, not the
    // site's.
    QVERIFY2(presets.load(QStringLiteral("shared"), &loaded, &error, &path), qPrintable(error));
    QCOMPARE(loaded, mine);
    QVERIFY2(presets.load(QStringLiteral("other"), &loaded, &error), qPrintable(error));
    QCOMPARE(loaded, other);
    // A path loads exactly that file and skips the search, which gives the site's "shared".
    QVERIFY2(presets.load(system + QStringLiteral("/shared.json"), &loaded, &error), qPrintable(error));
    QCOMPARE(loaded, site);
    // The mismatched file is refused on load as it is marked in the list.
    QVERIFY(!presets.load(QStringLiteral("renamed"), &loaded, &error));
    QVERIFY(!presets.load(QStringLiteral("missing"), &loaded, &error));
    // A name found nowhere names every folder searched, in search order.
    QCOMPARE(error, QStringLiteral("no preset \"missing\" in %1 or %2").arg(user, system));
    // ".." fails as a name and is never followed as a relative path.
    QVERIFY(!presets.load(QStringLiteral(".."), &loaded, &error));
    // A path to a file that does not exist fails with a read error rather than a parse error.
    QVERIFY(!presets.load(dir.filePath(QStringLiteral("nothing.json")), &loaded, &error));
    QVERIFY2(error.contains(QStringLiteral("cannot read")), qPrintable(error));
}

// Only files and JSON are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
