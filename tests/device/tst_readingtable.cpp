// The reading table: what each word of a status frame reads as on the panel
// (through the real decoder and number format), and names fit for files.
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "device/protocol.h"
#include "device/readingtable.h"
#include "tests/support/frames.h"

#include <algorithm>
#include <cmath>

using namespace dvs;

Q_DECLARE_METATYPE(dvs::StatusField)

namespace {

using testing::statusFrameOfWord;

QString shown(StatusField field, double value)
{
    return displayNumber(value) + QLatin1Char(' ') + QString::fromUtf8(readingInfo(field).unit);
}

} // namespace

class TestReadingTable : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The panel's own worked examples, word in, text out.
    void wordReadsAs_data()
    {
        QTest::addColumn<StatusField>("field");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        using F = StatusField;
        const struct {
            F field;
            int word;
            const char *text;
        } rows[] = {
            {F::LaserPower, 0xFFFF, "-100.01 dbm"},
            {F::RamanPower, 0xFFFF, "555.35 dbm"},
            {F::PulseEdfaPower, 10000, "0 dbm"},
            {F::ProbeEdfaPower, 10001, "0.01 dbm"},
            {F::RamanPower, 9000, "-10 dbm"},
            {F::LaserCoolerCurrent, 9950, "-5 ma"},
            {F::PulseEdfaCoolerCurrent, 10000, "0 ma"},
            {F::GratingCoolerCurrent, 10123, "12.3 ma"},
            {F::ModuleTemperature, 1253, "25.3 ℃"},
            {F::ModuleTemperature, 0, "-100 ℃"},
            {F::ModuleTemperature, 1000, "0 ℃"},
            {F::LaserCurrent, 1234, "123.4 ma"},
            {F::ProbeEdfaCurrent, 1234, "123.4 ma"},
            {F::LaserTemperature, 65535, "6553.5 ℃"},
            {F::GratingTemperature, 253, "25.3 ℃"},
            {F::RamanTemperature, 250, "25 ℃"},
        };
        for (const auto &r : rows) {
            const QString text = QString::fromUtf8(r.text);
            QTest::newRow(qPrintable(QString::fromUtf8(readingInfo(r.field).key) + QLatin1Char(' ') + text))
                << r.field << r.word << text;
        }
    }
    void wordReadsAs()
    {
        QFETCH(StatusField, field);
        QFETCH(int, word);
        QFETCH(QString, text);
        StatusReadings readings {};
        QVERIFY(decodeStatus(statusFrameOfWord(quint16(word)), &readings));
        QCOMPARE(shown(field, readings[size_t(field)]), text);
        // A locale with a decimal comma changes nothing on the panel or in files.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(shown(field, readings[size_t(field)]), text);
        QVERIFY(!fixedNumber(readingInfo(field), readings[size_t(field)]).contains(QLatin1Char(',')));
    }

    // Words of every reading: the table's decimals are exactly what the
    // word carries (a file column loses nothing and pads the least), and the
    // panel's shortest form is the file's form without its trailing zeros.
    void decimalsFitEveryWord()
    {
        int needed[kStatusFieldCount] = {};
        // Every word from 0 to 2999 (every last two digits, the offsets of
        // 1000 and 10000 in reach), every word around 10000 and the top of the
        // range (the signed word's turn, the largest values), and a stride
        // through the rest: the sanitizer build would spend half a minute on
        // all 65536.
        QVector<int> words;
        for (int word = 0; word <= 0xFFFF; ++word) {
            if (word < 3000 || (word >= 9000 && word < 11000) || (word >= 32000 && word < 33600) || word >= 64536 ||
                word % 97 == 0)
                words.append(word);
        }
        for (int word : qAsConst(words)) {
            StatusReadings readings {};
            QVERIFY(decodeStatus(statusFrameOfWord(quint16(word)), &readings));
            for (const ReadingInfo &info : kReadings) {
                const double value = readings[size_t(info.field)];
                const QString fixed = fixedNumber(info, value);
                QVERIFY2(std::abs(fixed.toDouble() - value) < 1e-9,
                    qPrintable(QStringLiteral("%1 word %2: %3").arg(QString::fromUtf8(info.key)).arg(word).arg(fixed)));
                QString trimmed = fixed;
                if (trimmed.contains(QLatin1Char('.'))) {
                    while (trimmed.endsWith(QLatin1Char('0')))
                        trimmed.chop(1);
                    if (trimmed.endsWith(QLatin1Char('.')))
                        trimmed.chop(1);
                }
                if (trimmed == QLatin1String("-0"))
                    trimmed = QStringLiteral("0");
                QCOMPARE(displayNumber(value), trimmed);
                const int point = trimmed.indexOf(QLatin1Char('.'));
                const int digits = point < 0 ? 0 : trimmed.size() - point - 1;
                needed[int(info.field)] = std::max(needed[int(info.field)], digits);
            }
        }
        for (const ReadingInfo &info : kReadings)
            QCOMPARE(info.decimals, needed[int(info.field)]);
    }

    // One row per field, in the order of the frame, each reached by its field.
    void oneRowPerFieldInFrameOrder()
    {
        for (int i = 0; i < kStatusFieldCount; ++i) {
            QCOMPARE(int(kReadings[i].field), i);
            QCOMPARE(&readingInfo(StatusField(i)), &kReadings[i]);
        }
    }

    // Keys name CSV columns and JSON members: unique ASCII identifiers that
    // end in the unit the number is in.
    void keysAreUniqueIdentifiersEndingInTheirUnit()
    {
        const QRegularExpression identifier(QStringLiteral("^[a-z][a-z0-9_]*_(C|dBm|mA)$"));
        const QHash<QString, QString> suffixOfUnit = {
            {QStringLiteral("℃"), QStringLiteral("_C")},
            {QStringLiteral("dbm"), QStringLiteral("_dBm")},
            {QStringLiteral("ma"), QStringLiteral("_mA")},
        };
        QSet<QString> keys;
        QSet<QString> englishCaptions;
        for (const ReadingInfo &info : kReadings) {
            const QString key = QString::fromLatin1(info.key);
            QVERIFY2(identifier.match(key).hasMatch(), info.key);
            const QString unit = QString::fromUtf8(info.unit);
            QVERIFY2(suffixOfUnit.contains(unit), info.unit);
            QVERIFY2(key.endsWith(suffixOfUnit.value(unit)), info.key);
            keys.insert(key);
            englishCaptions.insert(QString::fromUtf8(info.englishCaption));
            QVERIFY(!QString::fromUtf8(info.caption).isEmpty());
        }
        QCOMPARE(keys.size(), kStatusFieldCount);
        QCOMPARE(englishCaptions.size(), kStatusFieldCount);
    }
};

QTEST_GUILESS_MAIN(TestReadingTable)
#include "tst_readingtable.moc"
