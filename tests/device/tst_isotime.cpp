// The one time format of files and machine output: in UTC with "Z", or as
// given with its offset, also an offset of zero.
#include <QtTest>

#include "device/isotime.h"

Q_DECLARE_METATYPE(dvs::IsoZone)

class TstIsoTime : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
};

void TstIsoTime::format_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<dvs::IsoZone>("zone");
    QTest::addColumn<QString>("text");
    const QDate day(2026, 12, 16);
    const QTime at(8, 30, 0, 125);
    const QDateTime eastern(day, at, Qt::OffsetFromUTC, 8 * 3600);
    using Z = dvs::IsoZone;
    QTest::newRow("UTC") << QDateTime(day, at, Qt::UTC) << Z::Utc << "2026-12-16T08:30:00.125Z";
    QTest::newRow("+08:00 in UTC") << eastern << Z::Utc << "2026-12-16T00:30:00.125Z";
    QTest::newRow("+08:00 as given") << eastern << Z::Offset << "2026-12-16T08:30:00.125+08:00";
    QTest::newRow("-03:30 as given") << QDateTime(day, at, Qt::OffsetFromUTC, -(3 * 3600 + 1800)) << Z::Offset
                                     << "2026-12-16T08:30:00.125-03:30";
    QTest::newRow("offset zero as given")
        << QDateTime(day, at, Qt::OffsetFromUTC, 0) << Z::Offset << "2026-12-16T08:30:00.125+00:00";
    QTest::newRow("UTC as given") << QDateTime(day, at, Qt::UTC) << Z::Offset << "2026-12-16T08:30:00.125+00:00";
    QTest::newRow("whole second") << QDateTime(day, QTime(23, 59, 59), Qt::UTC) << Z::Utc << "2026-12-16T23:59:59.000Z";
}

void TstIsoTime::format()
{
    QFETCH(QDateTime, time);
    QFETCH(dvs::IsoZone, zone);
    QFETCH(QString, text);
    QCOMPARE(dvs::isoTime(time, zone), text);
    // What it writes reads back as the same instant.
    QCOMPARE(QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch(), time.toMSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(TstIsoTime)
#include "tst_isotime.moc"
