// The link over TCP to a real serial device server: Debian's ser2net serving
// a pseudo-terminal whose master end plays the module. The port name alone
// picks the transport; a server that goes away is a lost port, and the same
// name opens again once it is back. Failures of the name, the host and the
// connection each say why.
#include <QSignalSpy>
#include <QtTest>

#include "device/cmdserver.h"
#include "device/readingstream.h"
#include "device/tcptransport.h"
#include "tests/support/frames.h"
#include "tests/support/ptymodule.h"
#include "tests/support/ser2netserver.h"

using Kind = dvs::PortOpenFailure::Kind;
Q_DECLARE_METATYPE(Kind)

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// The module on a pseudo-terminal behind ser2net, and the link opened on it
// by its network port name.
struct Bench {
    PtyModule module;
    Ser2NetServer server {module.devicePath()};
    CmdServer link;

    bool start()
    {
        if (!server.start()) {
            qWarning().noquote() << server.log();
            return false;
        }
        link.setPortName(server.portName());
        return link.openPort();
    }
};

} // namespace

class TestTcpTransport : public QObject
{
    Q_OBJECT

private slots:
    void portNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("address") << "tcp://127.0.0.1:4001" << true << "127.0.0.1" << 4001;
        QTest::newRow("host name") << "tcp://dvs-box.local:2000" << true << "dvs-box.local" << 2000;
        QTest::newRow("IPv6") << "tcp://[::1]:7" << true << "::1" << 7;
        QTest::newRow("trailing slash") << "tcp://host:1/" << true << "host" << 1;
        QTest::newRow("no port") << "tcp://127.0.0.1" << false << "" << 0;
        QTest::newRow("port 0") << "tcp://127.0.0.1:0" << false << "" << 0;
        QTest::newRow("port too big") << "tcp://127.0.0.1:65536" << false << "" << 0;
        QTest::newRow("no host") << "tcp://:4001" << false << "" << 0;
        QTest::newRow("a path") << "tcp://host:4001/dev/ttyS0" << false << "" << 0;
        QTest::newRow("a user") << "tcp://me@host:4001" << false << "" << 0;
        QTest::newRow("a query") << "tcp://host:4001?baud=9600" << false << "" << 0;
        QTest::newRow("another scheme") << "udp://host:4001" << false << "" << 0;
        QTest::newRow("nothing") << "tcp://" << false << "" << 0;
    }
    void portNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, good);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString readHost;
        quint16 readPort = 0;
        QCOMPARE(dvs::parseTcpPortName(name, &readHost, &readPort), good);
        QCOMPARE(readHost, host);
        QCOMPARE(int(readPort), port);
    }

    // What each failure is called; the texts for the operator build on it.
    void openFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("malformed") << "tcp://127.0.0.1" << Kind::BadAddress;
        QTest::newRow("missing host") << "tcp://no-such-host.invalid:4001" << Kind::HostNotFound;
        QTest::newRow("refused") << QStringLiteral("tcp://127.0.0.1:%1").arg(freeLoopbackPort()) << Kind::Refused;
    }
    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        CmdServer link;
        link.setPortName(name);
        QVERIFY(!link.openPort());
        QVERIFY(!link.isPortOpen());
        QCOMPARE(link.openFailure().kind, kind);
        QVERIFY(!link.openFailure().systemError.isEmpty());
    }

    // Commands reach the module through ser2net and its frames come back
    // whole, decoded once by the stream.
    void framesBothWays()
    {
        if (!Ser2NetServer::isInstalled())
            QSKIP("ser2net is not installed (tools/setup.sh installs it)");
        Bench bench;
        CmdServer &link = bench.link;
        PtyModule &module = bench.module;
        QSignalSpy frames(&link, &CmdServer::sig_sendResponse);
        QSignalSpy statuses(link.readings(), &dvs::ReadingStream::statusReceived);
        QVERIFY(bench.start());
        QVERIFY(qobject_cast<dvs::TcpTransport *>(link.transport()));

        link.requestStatus();
        QCOMPARE(module.readExactly(11, 5000), hex("55aaffffff021b0000ab65"));
        const QByteArray answer = dvs::testing::statusFrame(dvs::StatusField::LaserCurrent, 1234);
        module.writeNow(answer.left(20));
        module.writeNow(answer.mid(20));
        QVERIFY(statuses.wait(5000));
        QCOMPARE(frames.count(), 1);
        QCOMPARE(frames.at(0).at(0).toByteArray(), answer);
        const auto sample = statuses.at(0).at(0).value<dvs::StatusSample>();
        QCOMPARE(sample.values[size_t(dvs::StatusField::LaserCurrent)], 123.4);

        link.setCurrent(dvs::Device::Raman, 1100);
        QVERIFY(link.waitForWritten(5000));
        QCOMPARE(module.readExactly(11, 5000), hex("55aaffffff0214044c9d56"));
    }

    // The server goes away under an open port: one notice with the reason,
    // the port closed, and the same name opens again once it is back.
    void lostServerIsALostPort()
    {
        if (!Ser2NetServer::isInstalled())
            QSKIP("ser2net is not installed (tools/setup.sh installs it)");
        Bench bench;
        CmdServer &link = bench.link;
        QSignalSpy lost(&link, &CmdServer::sig_portLost);
        QVERIFY(bench.start());

        bench.server.stop();
        QVERIFY(lost.wait(5000));
        QVERIFY(!link.isPortOpen());
        QVERIFY(!lost.at(0).at(0).toString().isEmpty());
        QVERIFY(!link.openPort()); // nobody listens now
        QCOMPARE(link.openFailure().kind, Kind::Refused);

        QVERIFY(bench.start());
        link.requestParameters();
        QCOMPARE(bench.module.readExactly(11, 5000), hex("55aaffffff02180000ab95"));
        QCOMPARE(lost.count(), 1);
    }

    // One name picks the transport, and a serial name picks the serial port again.
    void theNameChoosesTheTransport()
    {
        if (!Ser2NetServer::isInstalled())
            QSKIP("ser2net is not installed (tools/setup.sh installs it)");
        Bench bench;
        CmdServer &link = bench.link;
        QVERIFY(bench.start());
        link.setPortName(bench.module.devicePath()); // applies at the next open
        QVERIFY(qobject_cast<dvs::TcpTransport *>(link.transport()));
        link.closePort();
        QVERIFY(link.openPort());
        QVERIFY(!qobject_cast<dvs::TcpTransport *>(link.transport()));
        link.requestStatus();
        QCOMPARE(bench.module.readExactly(11, 5000), hex("55aaffffff021b0000ab65"));
    }
};

QTEST_GUILESS_MAIN(TestTcpTransport)
#include "tst_tcptransport.moc"
