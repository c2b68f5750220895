// The bridge's metrics as Prometheus reads them: the page in the text
// exposition format (every family introduced by HELP and TYPE, names and
// labels by the conventions, values in base units, the alarms as the engine
// holds them), and the HTTP server that serves it over a real loopback
// socket, against good requests, garbage, oversized heads and a crowd of
// idle connections.
#include "alarms/alarmengine.h"
#include "bridge/bridgemetrics.h"
#include "bridge/metricsserver.h"
#include "device/protocol.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

struct Page {
    QHash<QString, QString> types; // family -> type
    // Keyed by the metric name plus the label text exactly as printed between the braces, so the
    // same labels in another order or with other escaping make a different key; lookups in the
    // tests must rebuild that text character for character.
    QHash<QString, double> values; // series (name{labels} as written) -> value
    // Problems are collected rather than failing at the first one, so a single failed check
    // reports every defect on the page at once.
    QStringList problems;
};

// Reads the page as a strict consumer would: a HELP and a TYPE before each
// family's first sample and once only, names and label names by the
// exposition format's grammar, each series once, every value a number.
Page parsePage(const QByteArray &text)
{
    // The help text must start with a non-space character, so a HELP line with an empty text falls
    // through to "unreadable".
    static const QRegularExpression help(QStringLiteral("^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) \\S.*$"));
    static const QRegularExpression type(
        QStringLiteral("^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (gauge|counter|untyped|summary|histogram)$"));
    // A sample must carry braces, so a sample without labels (such as "dvs_x 1") is reported as
    // unreadable. Label values may hold only the escapes \\, \" and \n, and a trailing comma is
    // allowed. Capture 1 is the name, 2 the raw label text, 3 the value.
    static const QRegularExpression sample(QStringLiteral("^([a-zA-Z_:][a-zA-Z0-9_:]*)\\{((?:[a-zA-Z_][a-zA-Z0-9_]*=\"("
                                                          "?:[^\"\\\\\\n]|\\\\[\\\\\"n])*\",?)*)\\} (\\S+)$"));
    Page page;
    QSet<QString> helped;
    QString current;
    // Splitting on the line feed leaves an empty last element after the final newline; the
    // empty-line skip below drops it.
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!text.endsWith('\n'))
        page.problems << QStringLiteral("the page does not end with a line feed");
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        QRegularExpressionMatch m;
        if ((m = help.match(line)).hasMatch()) {
            if (helped.contains(m.captured(1)))
                page.problems << QStringLiteral("HELP twice: ") + line;
            helped.insert(m.captured(1));
            // The HELP names the current family; every TYPE and sample that follows must belong to
            // it until the next HELP.
            current = m.captured(1);
        } else if ((m = type.match(line)).hasMatch()) {
            // A TYPE is out of place when it is repeated, or when it names a family other than the
            // one whose HELP came just before, which includes a TYPE with no HELP at all.
            if (page.types.contains(m.captured(1)) || m.captured(1) != current)
                page.problems << QStringLiteral("TYPE out of place: ") + line;
            page.types.insert(m.captured(1), m.captured(2));
        } else if ((m = sample.match(line)).hasMatch()) {
            const QString series = m.captured(1) + QLatin1Char('{') + m.captured(2) + QLatin1Char('}');
            bool ok = false;
            const QString v = m.captured(3);
            // "+Inf" is mapped to infinity directly, so ok stays false for it; the number check
            // two lines below must therefore exempt it explicitly.
            const double value = v == QLatin1String("+Inf") ? qInf() : v.toDouble(&ok);
            // Only the family's own name is accepted, so suffixed series such as _bucket or _sum
            // would be flagged. A sample before its family's TYPE is flagged as well.
            if (m.captured(1) != current || !page.types.contains(current))
                page.problems << QStringLiteral("sample outside its family: ") + line;
            if (!ok && v != QLatin1String("+Inf"))
                page.problems << QStringLiteral("not a number: ") + line;
            // Duplicates are found on the exact series text, so the same series printed twice in
            // one form counts once per print.
            if (page.values.contains(series))
                page.problems << QStringLiteral("series twice: ") + line;
            page.values.insert(series, value);
        } else {
            page.problems << QStringLiteral("unreadable: ") + line;
        }
    }
    return page;
}

// Every status field reads 20 except laser temperature and laser current. monotonicMs is the time
// the metrics use for frame age and for the per-second windows.
dvs::StatusSample sample(qint64 ms, double laserTemperature, double laserCurrent)
{
    dvs::StatusSample s;
    s.values.fill(20);
    s.values[size_t(dvs::StatusField::LaserTemperature)] = laserTemperature;
    s.values[size_t(dvs::StatusField::LaserCurrent)] = laserCurrent;
    s.monotonicMs = ms;
    s.received = QDateTime::currentDateTime();
    return s;
}

// A request sent whole on a fresh connection, and everything that came back
// until the server closed it.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    // A fresh socket per call, so each request sees a new connection. The "(no connection)" text
    // makes any later status-line check fail with a readable answer.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return "(no connection)";
    socket.write(request);
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            // Reading while waiting collects bytes that arrive before the close. The wait ends
            // once the server has closed the connection, and its timeout result is ignored so
            // partial answers still come back.
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        20000);
    // Picks up anything buffered between the last poll and the disconnect.
    return answer + socket.readAll();
}

} // namespace

class TestBridgeMetrics : public QObject
{
    Q_OBJECT

private slots:
    void pageInExpositionFormat();
    void minMaxOfTheLastWholeSecond();
    void listenAddresses_data();
    void listenAddresses();
    void requests_data();
    void requests();
    void idleConnectionsAreBounded();
};

void TestBridgeMetrics::pageInExpositionFormat()
{
    // Monotonic time is frozen at 0; only the wall clock is real.
    dvs::AlarmClock clock {[] { return qint64(0); }, [] { return QDateTime::currentDateTime(); }};
    dvs::AlarmEngine engine(clock);
    // All limits start value-initialised; only laser temperature gets hi 50 and hihi 60, so the
    // sample's 70 crosses both.
    dvs::AlarmLimits limits {};
    limits[size_t(dvs::StatusField::LaserTemperature)].hi = 50;
    limits[size_t(dvs::StatusField::LaserTemperature)].hihi = 60;
    engine.setLimits(limits);

    // A site with a space and quotes exercises label escaping; it must appear as site="plant
    // \"1\"".
    dvs::BridgeMetrics metrics(QStringLiteral("plant \"1\""), QStringLiteral("m07"), QStringLiteral("1.2.3"));
    // Taken before watchAlarms, so this page lacks the two alarm families (checked near the end).
    const QByteArray before = metrics.exposition(0);
    metrics.watchAlarms(&engine);
    // Sample at 1000 ms with 70 °C and 123.4 for the current, which the page shows as 0.1234 A.
    const dvs::StatusSample s = sample(1000, 70, 123.4);
    engine.evaluate(s);
    metrics.addStatus(s);
    dvs::ParameterSample p;
    // Set points are divided by 1000: 1500 becomes 1.5 A for the laser and 2500 becomes 2.5 A for
    // the raman.
    p.setPoints = {1500, 200, 300, 2500};
    metrics.setSetPoints(p);
    metrics.setModuleOnline(true);
    // Connect, disconnect, connect again counts two broker connections.
    metrics.setBrokerConnected(true);
    metrics.setBrokerConnected(false);
    metrics.setBrokerConnected(true);
    // The two calls with 0 count as published and the one with 135 as refused, giving 2 and 1.
    metrics.countPublished(0);
    metrics.countPublished(0);
    metrics.countPublished(135);
    // The dropped count is set as an absolute total, not added.
    metrics.setDroppedTotal(7);
    // Tally: applied 2, refused 1, failed 1, expired 1, stopped 2, other 1.
    for (const char *result : {"applied", "applied", "refused", "failed", "expired", "stopped", "stopped", "other"})
        metrics.countCommand(QLatin1String(result));
    // At 3500 ms the frame from 1000 ms is (3500 − 1000) / 1000 = 2.5 s old.
    const QByteArray text = metrics.exposition(3500);

    // Both pages must parse cleanly, every family must start with dvs_, and a name must end in
    // _total exactly when its type is counter.
    for (const QByteArray &page : {before, text}) {
        const Page parsed = parsePage(page);
        QVERIFY2(parsed.problems.isEmpty(), qPrintable(parsed.problems.join(QLatin1Char('\n'))));
        for (auto it = parsed.types.cbegin(); it != parsed.types.cend(); ++it) {
            QVERIFY2(it.key().startsWith(QLatin1String("dvs_")), qPrintable(it.key()));
            QCOMPARE(it.key().endsWith(QLatin1String("_total")), it.value() == QLatin1String("counter"));
        }
    }
    const Page page = parsePage(text);
    // The common labels as printed: site, then module, with the quotes escaped.
    const QString l = QStringLiteral("site=\"plant \\\"1\\\"\",module=\"m07\"");
    // A missing series yields -12345, so the comparison fails showing that value instead of a
    // plausible 0.
    const auto value = [&](const QString &name, const QString &more = {}) {
        const QString series =
            name + QLatin1Char('{') + l + (more.isEmpty() ? QString() : QLatin1Char(',') + more) + QLatin1Char('}');
        return page.values.value(series, -12345);
    };
    // Every reading once, in one of the three families by its unit.
    int readings = 0;
    // Each status field must appear exactly once across the three unit families; a reading in two
    // of them, or in none, changes the count.
    for (const char *family : {"dvs_temperature_celsius", "dvs_optical_power_dbm", "dvs_current_amperes"}) {
        for (auto it = page.values.cbegin(); it != page.values.cend(); ++it)
            readings += it.key().startsWith(QLatin1String(family) + QLatin1Char('{'));
    }
    QCOMPARE(readings, dvs::kStatusFieldCount);
    QCOMPARE(value(QStringLiteral("dvs_temperature_celsius"), QStringLiteral("reading=\"laser_temperature\"")), 70.0);
    // Checked as raw text so that 0.1234 is printed in exactly this form, not merely equal as a
    // double.
    QVERIFY(text.contains("dvs_current_amperes{" + l.toUtf8() + ",reading=\"laser_current\"} 0.1234\n"));
    QCOMPARE(value(QStringLiteral("dvs_optical_power_dbm"), QStringLiteral("reading=\"raman_power\"")), 20.0);
    // The filler value 20 is divided by 1000 for this current, giving 0.02 A.
    QCOMPARE(value(QStringLiteral("dvs_current_amperes"), QStringLiteral("reading=\"grating_cooler_current\"")), 0.02);
    QCOMPARE(value(QStringLiteral("dvs_setpoint_current_amperes"), QStringLiteral("device=\"laser\"")), 1.5);
    QCOMPARE(value(QStringLiteral("dvs_setpoint_current_amperes"), QStringLiteral("device=\"raman\"")), 2.5);
    QCOMPARE(value(QStringLiteral("dvs_module_online")), 1.0);
    QCOMPARE(value(QStringLiteral("dvs_last_frame_age_seconds")), 2.5);
    // The alarm on its most severe limit crossed, and no other level or reading.
    QCOMPARE(
        value(QStringLiteral("dvs_alarm_condition"), QStringLiteral("reading=\"laser_temperature\",level=\"hihi\"")),
        1.0);
    QCOMPARE(value(QStringLiteral("dvs_alarm_condition"), QStringLiteral("reading=\"laser_temperature\",level=\"hi\"")),
        0.0);
    QCOMPARE(
        value(QStringLiteral("dvs_alarm_condition"), QStringLiteral("reading=\"no_data\",level=\"no_data\"")), 0.0);
    double conditions = 0, states = 0;
    int alarmSeries = 0;
    for (auto it = page.values.cbegin(); it != page.values.cend(); ++it) {
        // Summing over every alarm series shows which levels are set without naming each one.
        conditions += it.key().startsWith(QLatin1String("dvs_alarm_condition{")) ? it.value() : 0;
        states += it.key().startsWith(QLatin1String("dvs_alarm_state{")) ? it.value() : 0;
        alarmSeries += it.key().startsWith(QLatin1String("dvs_alarm_condition{"));
    }
    // Exactly one condition is set: hihi for laser temperature.
    QCOMPARE(conditions, 1.0);
    // Each alarm has exactly one state at 1, so the sum over all state series equals the alarm
    // count.
    QCOMPARE(states, double(dvs::kAlarmCount)); // one state per alarm
    // Four levels per reading, plus the single no_data series.
    QCOMPARE(alarmSeries, 4 * dvs::kStatusFieldCount + 1);
    QCOMPARE(value(QStringLiteral("dvs_alarm_state"),
                 QStringLiteral("reading=\"laser_temperature\",state=\"active_unacknowledged\"")),
        1.0);
    // One status frame comes from addStatus and one parameter frame from setSetPoints.
    QCOMPARE(value(QStringLiteral("dvs_bridge_frames_read_total"), QStringLiteral("type=\"status\"")), 1.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_frames_read_total"), QStringLiteral("type=\"parameters\"")), 1.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_messages_published_total")), 2.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_messages_refused_total")), 1.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_messages_dropped_total")), 7.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_broker_connections_total")), 2.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_commands_total"), QStringLiteral("result=\"applied\"")), 2.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_commands_total"), QStringLiteral("result=\"failed\"")), 1.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_commands_total"), QStringLiteral("result=\"expired\"")), 1.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_commands_total"), QStringLiteral("result=\"stopped\"")), 2.0);
    QCOMPARE(value(QStringLiteral("dvs_bridge_info"), QStringLiteral("version=\"1.2.3\"")), 1.0);

    // Before any frame: the families are there, the readings without samples,
    // the frame infinitely old and the module not online.
    const Page empty = parsePage(before);
    // The extra two families are the alarm condition and the alarm state.
    QCOMPARE(empty.types.keys().size() + 2, page.types.keys().size()); // the alarms not watched yet
    // With no frame yet, the age is +Inf.
    QCOMPARE(empty.values.value(QStringLiteral("dvs_last_frame_age_seconds{") + l + QLatin1Char('}')), qInf());
    QCOMPARE(empty.values.value(QStringLiteral("dvs_module_online{") + l + QLatin1Char('}')), 0.0);
    // The reading families have HELP and TYPE lines but no samples yet.
    QVERIFY(!before.contains("dvs_temperature_celsius{"));
}

// Frames of one second give its minimum and maximum once the next second
// begins; until then, those of the second so far.
void TestBridgeMetrics::minMaxOfTheLastWholeSecond()
{
    dvs::BridgeMetrics metrics(QStringLiteral("s"), QStringLiteral("m"), QStringLiteral("1"));
    // Each call renders a fresh page, so it reflects every frame added so far.
    const auto range = [&](const char *which) {
        const Page page = parsePage(metrics.exposition(0));
        return page.values.value(QStringLiteral("dvs_temperature_%1_celsius{site=\"s\",module=\"m\",reading=\"laser_"
                                                "temperature\"}")
                                     .arg(QLatin1String(which)),
            -1);
    };
    // 10000 and 10400 ms both fall in second 10; with no whole second yet, the maximum is that of
    // second 10 so far.
    metrics.addStatus(sample(10000, 30, 100));
    metrics.addStatus(sample(10400, 35, 100));
    QCOMPARE(range("max"), 35.0);
    // 10999 ms is still second 10, so the minimum drops to 25.
    metrics.addStatus(sample(10999, 25, 100));
    QCOMPARE(range("min"), 25.0);
    // 11000 ms opens second 11, so second 10 (25 to 35) becomes the reported whole second and 40
    // is not yet counted.
    metrics.addStatus(sample(11000, 40, 100)); // the next second: the first is whole
    QCOMPARE(range("min"), 25.0);
    QCOMPARE(range("max"), 35.0);
    // Still in second 11, so 50 is not reported until that second closes.
    metrics.addStatus(sample(11500, 50, 100));
    QCOMPARE(range("max"), 35.0);
    // Seconds 12 and 13 had no frames, so second 11 (40 and 50) becomes the last whole second.
    metrics.addStatus(sample(14000, 20, 100)); // after a gap the second before it is whole
    QCOMPARE(range("min"), 40.0);
    QCOMPARE(range("max"), 50.0);
}

void TestBridgeMetrics::listenAddresses_data()
{
    // An empty address column means the text must be refused.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::addColumn<int>("port");
    // A bare port binds to the IPv4 loopback, not to every address.
    QTest::newRow("port alone") << "9464"
                                << "127.0.0.1" << 9464;
    QTest::newRow("every address") << "0.0.0.0:9100"
                                   << "0.0.0.0" << 9100;
    // The address is only parsed here, never bound.
    QTest::newRow("an address") << "192.0.2.7:9464"
                                << "192.0.2.7" << 9464;
    QTest::newRow("ipv6") << "[::1]:9464"
                          << "::1" << 9464;
    QTest::newRow("localhost") << "localhost:9464"
                               << "127.0.0.1" << 9464;
    QTest::newRow("empty") << ""
                           << "" << 0;
    QTest::newRow("word") << "metrics"
                          << "" << 0;
    QTest::newRow("port 0") << "0"
                            << "" << 0;
    QTest::newRow("port too high") << "65536"
                                   << "" << 0;
    QTest::newRow("negative") << "-1"
                              << "" << 0;
    QTest::newRow("host name") << "host.example:9464"
                               << "" << 0;
    // Without brackets the port cannot be told apart from the address, so this is refused.
    QTest::newRow("ipv6 without brackets") << "::1:9464"
                                           << "" << 0;
    QTest::newRow("no port") << "127.0.0.1:"
                             << "" << 0;
}

void TestBridgeMetrics::listenAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(int, port);
    QHostAddress a;
    quint16 p = 0;
    QString error;
    // Success must match exactly the rows that expect an address.
    QCOMPARE(dvs::parseListenAddress(text, &a, &p, &error), !address.isEmpty());
    if (address.isEmpty()) {
        // A refusal's message must quote the text that was refused.
        QVERIFY(error.contains(text));
        return;
    }
    QCOMPARE(a, QHostAddress(address));
    QCOMPARE(int(p), port);
}

void TestBridgeMetrics::requests_data()
{
    // Requests are sent as raw bytes, so malformed ones reach the server unchanged.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("scrape") << QByteArray("GET /metrics HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n")
                            << QByteArray("200");
    // The query string is ignored and an HTTP/1.0 request is still answered with an HTTP/1.1
    // status line.
    QTest::newRow("scrape, query") << QByteArray("GET /metrics?a=b HTTP/1.0\r\n\r\n") << QByteArray("200");
    QTest::newRow("bare line feeds") << QByteArray("GET /metrics HTTP/1.1\n\n") << QByteArray("200");
    QTest::newRow("root") << QByteArray("GET / HTTP/1.1\r\n\r\n") << QByteArray("404");
    QTest::newRow("other path") << QByteArray("GET /metricsx HTTP/1.1\r\n\r\n") << QByteArray("404");
    // Any method other than GET gets 404, like an unknown path.
    QTest::newRow("post") << QByteArray("POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << QByteArray("404");
    QTest::newRow("garbage line") << QByteArray("\x01\xff garbage\r\n") << QByteArray("400");
    QTest::newRow("no version") << QByteArray("GET /metrics\r\n\r\n") << QByteArray("400");
    // 20000 bytes without a line end exceed the server's head limit.
    QTest::newRow("too long, no line") << QByteArray(20000, 'A') << QByteArray("431");
    // A valid request line followed by 10000 header bytes with no blank line also exceeds the head
    // limit.
    QTest::newRow("too many headers") << QByteArray("GET /metrics HTTP/1.1\r\n") + QByteArray(10000, 'h')
                                      << QByteArray("431");
}

void TestBridgeMetrics::requests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    dvs::MetricsServer server([] { return QByteArray("# HELP dvs_x x\n# TYPE dvs_x gauge\ndvs_x 1\n"); });
    // Port 0 lets the system pick a free port, which port() then reports.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray answer = exchange(server.port(), request);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.left(200).constData());
    // indexOf gives −1 when there is no blank line, which would make bodyAt 3; the next check
    // catches that.
    const int bodyAt = answer.indexOf("\r\n\r\n") + 4;
    QVERIFY(bodyAt >= 4);
    // Content-Length must equal the body's byte count, error answers included.
    QVERIFY(answer.contains("\r\nContent-Length: " + QByteArray::number(answer.size() - bodyAt) + "\r\n"));
    if (status == "200") {
        // The content type of the Prometheus text format, version 0.0.4.
        QVERIFY(answer.contains("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
        QVERIFY(answer.endsWith("\ndvs_x 1\n"));
    }
    // The server closes each connection after one answer, so its count must fall back to zero.
    QTRY_COMPARE(server.connectionCount(), 0);
}

// Connections that never send anything are closed, the oldest first, beyond
// the bound; a scrape that comes after them is answered.
void TestBridgeMetrics::idleConnectionsAreBounded()
{
    dvs::MetricsServer server([] { return QByteArray("dvs_x 1\n"); });
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Opens three times the bound, so the server must close at least twice the bound to stay
    // within it.
    for (int i = 0; i < 3 * dvs::MetricsServer::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    // Waits until every connection attempt has either succeeded or failed.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.cbegin(), idle.cend(),
                                 [](const auto &s) { return s->state() != QAbstractSocket::ConnectingState; }),
        20000);
    QTRY_VERIFY(server.connectionCount() > 0);
    // Closed sockets are counted on the client side; with at most the bound kept open, at least
    // two thirds must end.
    QTRY_VERIFY_WITH_TIMEOUT(std::count_if(idle.cbegin(), idle.cend(),
                                 [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; }) >=
            2 * dvs::MetricsServer::kMaxConnections,
        20000);
    QVERIFY(server.connectionCount() <= dvs::MetricsServer::kMaxConnections);
    // A scrape arriving after the idle crowd must still get its full answer, ending in the page
    // body.
    QVERIFY(exchange(server.port(), "GET /metrics HTTP/1.1\r\n\r\n").endsWith("\r\n\r\ndvs_x 1\n"));
    // The rest end with their time limit.
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 0, dvs::MetricsServer::kConnectionTimeoutMs + 20000);
}

// Runs without a GUI; a core application still provides the event loop the sockets and timers
// need.
QTEST_GUILESS_MAIN(TestBridgeMetrics)
#include "tst_bridgemetrics.moc"
