// The lines written for every frame stay off unless asked for: at the line's
// rate they were some 9 KB/s into a desktop session's log. --verbose, or the
// logging rule the README names, brings them back as they were.
#include <QtTest>

#include "app/commandline.h"
#include "panel/framelog.h"
#include "tests/panel/panelfixture.h"

namespace {

QStringList captured;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        captured << QString::fromLatin1(context.category) + QLatin1Char(' ') + message;
}

QByteArray statusFrame() { return dvs::responseFrame(dvs::kStatusQuery, QByteArray(46, '\1')); }
QByteArray parameterFrame() { return dvs::responseFrame(dvs::kParameterQuery, QByteArray(8, '\0')); }

} // namespace

class TestFrameLog : public QObject
{
    Q_OBJECT

private slots:
    void linesOnlyWhenAskedFor_data();
    void linesOnlyWhenAskedFor();
    void verboseOption();
};

void TestFrameLog::linesOnlyWhenAskedFor_data()
{
    QTest::addColumn<QString>("rules"); // null: as the program starts without options
    QTest::addColumn<int>("linesPerFrame");
    QTest::newRow("by default") << QString() << 0;
    QTest::newRow("--verbose") << QString::fromLatin1(dvs::kFrameLinesRule) << 2;
    QTest::newRow("QT_LOGGING_RULES as the README writes it") << QStringLiteral("dvs.panel.frames.debug=true") << 2;
    QTest::newRow("every debug message of the program") << QStringLiteral("*.debug=true") << 2;
}

void TestFrameLog::linesOnlyWhenAskedFor()
{
    QFETCH(QString, rules);
    QFETCH(int, linesPerFrame);
    if (rules == QLatin1String(dvs::kFrameLinesRule))
        dvs::showFrameLines();
    else
        QLoggingCategory::setFilterRules(rules);
    PanelFixture f;
    QVERIFY(f.openPort());
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    for (int i = 0; i < 3; ++i)
        f.module.write(statusFrame());
    f.module.write(parameterFrame());
    QTRY_COMPARE(f.spinBox("spinBox")->value(), 0);
    QTRY_VERIFY(f.log()->toPlainText().startsWith(QString::fromLatin1(parameterFrame().toHex())));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QStringList frameLines;
    for (const QString &line : captured) {
        if (line.startsWith(QLatin1String("dvs.panel.frames ")))
            frameLines << line;
    }
    // Two lines per status frame and one for the parameter frame when on.
    QCOMPARE(frameLines.size(), linesPerFrame == 0 ? 0 : 3 * linesPerFrame + 1);
    if (linesPerFrame == 0)
        QVERIFY2(captured.isEmpty(), qPrintable(captured.join('\n')));
}

void TestFrameLog::verboseOption()
{
    QVERIFY(!dvs::handleCommandLine({QStringLiteral("dvs-panel")}).verbose);
    QVERIFY(dvs::handleCommandLine({QStringLiteral("dvs-panel"), QStringLiteral("--verbose")}).verbose);
    QCOMPARE(
        dvs::handleCommandLine({QStringLiteral("dvs-panel"), QStringLiteral("--lang"), QStringLiteral("en")}).language,
        QStringLiteral("en"));
}

QTEST_MAIN(TestFrameLog)
#include "tst_framelog.moc"
