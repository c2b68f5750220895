// The link: its framing and senders over the in-memory transport, whose
// module end the test plays; the serial transport's own behaviour (line
// settings, lost and shared devices, locks) against a real serial device, a
// pseudo-terminal pair whose master end plays the module.
#include <QPointer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

#include "device/cmdserver.h"
#include "device/memorytransport.h"
#include "device/readpacer.h"
#include "device/transport.h"
#include "tests/support/ptymodule.h"
#include "tests/support/secondreader.h"

#include <functional>
#include <sys/resource.h>

using Command = std::function<void(CmdServer *)>;
using Chunks = QList<QByteArray>;
Q_DECLARE_METATYPE(Command)

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// A response frame of the given type whose payload bytes count up from 1.
QByteArray frameOf(quint8 type, int length)
{
    QByteArray payload;
    for (int i = 0; i < length + 4; ++i)
        payload.append(char(i + 1));
    return dvs::responseFrame(type, payload);
}

const QByteArray kParameterFrame = frameOf(dvs::kParameterQuery, 4);
const QByteArray kStatusFrame = frameOf(dvs::kStatusQuery, 42);

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QList<QByteArray> framesOf(const QSignalSpy &spy)
{
    QList<QByteArray> result;
    for (const QList<QVariant> &emission : spy)
        result.append(emission.at(0).toByteArray());
    return result;
}

// The link on the in-memory transport, with every frame it delivers recorded.
struct MemoryLink {
    dvs::MemoryTransport *line = new dvs::MemoryTransport;
    CmdServer server;
    QSignalSpy frames {&server, &CmdServer::sig_sendResponse};
    QSignalSpy lost {&server, &CmdServer::sig_portLost};

    MemoryLink() { server.setTransport(line); }
    bool open() { return server.openPort(); }
    // Writes each chunk as its own arrival and waits until the link read it.
    bool deliver(const Chunks &chunks)
    {
        for (const QByteArray &chunk : chunks) {
            line->moduleEnd()->write(chunk);
            QElapsedTimer waited;
            waited.start();
            while (line->device()->bytesAvailable() > 0) {
                if (waited.elapsed() > 5000)
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
        }
        return true;
    }
    // What the host wrote since the last call.
    QByteArray written() { return line->moduleEnd()->readAll(); }
    QList<QByteArray> delivered() const { return framesOf(frames); }
};

// The link opened on a pseudo-terminal, with every frame it delivers recorded.
struct Link {
    PtyModule module;
    CmdServer server;
    QSignalSpy frames {&server, &CmdServer::sig_sendResponse};
    QSignalSpy lost {&server, &CmdServer::sig_portLost};

    bool open()
    {
        server.setPortName(module.devicePath());
        return module.isOpen() && server.openPort();
    }
    // Writes each chunk as its own arrival and waits until the link read it.
    bool deliver(const Chunks &chunks)
    {
        for (const QByteArray &chunk : chunks) {
            module.write(chunk);
            if (!module.waitUntilRead())
                return false;
        }
        return true;
    }
    QList<QByteArray> delivered() const { return framesOf(frames); }
};

} // namespace

class TestCmdServer : public QObject
{
    Q_OBJECT

private slots:
    void lineIs115200_8N1()
    {
        Link link;
        QVERIFY(link.open());
        const termios tio = link.module.lineSettings();
        QCOMPARE(cfgetispeed(&tio), speed_t(B115200));
        QCOMPARE(cfgetospeed(&tio), speed_t(B115200));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(tio.c_iflag & (IXON | IXOFF), tcflag_t(0));
    }

    // Each command's exact bytes on the line, and what it does to an
    // unfinished reply that is waiting in the link.
    void senders_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("clearsBuffer");
        auto row = [](const char *name, Command c, const char *bytes, bool clears = true) {
            QTest::newRow(name) << c << hex(bytes) << clears;
        };
        row(
            "laser pump on", [](CmdServer *s) { s->switchLaserPump(true); }, "55aaffffff020100006c44");
        row(
            "laser pump off", [](CmdServer *s) { s->switchLaserPump(false); }, "55aaffffff02060000adf5");
        row(
            "probe EDFA pump on", [](CmdServer *s) { s->switchProbeEdfaPump(true); }, "55aaffffff020200006cb4");
        row(
            "probe EDFA pump off", [](CmdServer *s) { s->switchProbeEdfaPump(false); }, "55aaffffff020700006da4");
        row(
            "pulse EDFA pump on", [](CmdServer *s) { s->switchPulseEdfaPump(true); }, "55aaffffff02030000ace5");
        row(
            "pulse EDFA pump off", [](CmdServer *s) { s->switchPulseEdfaPump(false); }, "55aaffffff020800006e94");
        row(
            "Raman pump on", [](CmdServer *s) { s->switchRamanPump(true); }, "55aaffffff020400006d54");
        row(
            "Raman pump off", [](CmdServer *s) { s->switchRamanPump(false); }, "55aaffffff02090000aec5");
        row(
            "laser set-point 100", [](CmdServer *s) { s->setLaserCurrent(100); }, "55aaffffff021100644244", false);
        row(
            "laser set-point 0", [](CmdServer *s) { s->setLaserCurrent(0); }, "55aaffffff02110000a945", false);
        row(
            "probe EDFA set-point 150", [](CmdServer *s) { s->setProbeEdfaCurrent(150); }, "55aaffffff02120096c735");
        row(
            "pulse EDFA set-point 150", [](CmdServer *s) { s->setPulseEdfaCurrent(150); }, "55aaffffff021300960764");
        row(
            "pulse EDFA set-point FFFF", [](CmdServer *s) { s->setPulseEdfaCurrent(0xFFFF); },
            "55aaffffff0213ffffd9e5");
        row(
            "Raman set-point 1100", [](CmdServer *s) { s->setRamanCurrent(1100); }, "55aaffffff0214044c9d56");
        row(
            "parameter query", [](CmdServer *s) { s->requestParameters(); }, "55aaffffff02180000ab95");
        row(
            "status query", [](CmdServer *s) { s->requestStatus(); }, "55aaffffff021b0000ab65");
    }
    void senders()
    {
        QFETCH(Command, command);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, clearsBuffer);
        MemoryLink link;
        QVERIFY(link.open());
        QVERIFY(link.deliver({kParameterFrame.left(10)}));
        QCOMPARE(link.server.pendingBytes(), 10);

        command(&link.server);
        QCOMPARE(link.written(), bytes);
        QCOMPARE(link.server.pendingBytes(), clearsBuffer ? 0 : 10);

        // The rest of the reply completes the frame only where it was kept.
        QVERIFY(link.deliver({kParameterFrame.mid(10)}));
        QCOMPARE(link.delivered(), clearsBuffer ? QList<QByteArray>() : QList<QByteArray> {kParameterFrame});
    }

    void framing_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<int>("pending");
        const QByteArray unknownType = frameOf(0x05, 1);
        const QByteArray longest = frameOf(0x42, 255);
        QTest::newRow("split 14 + 1") << Chunks {kParameterFrame.left(14), kParameterFrame.mid(14)}
                                      << QList<QByteArray> {kParameterFrame} << 0;
        QTest::newRow("status frame in three reads")
            << Chunks {kStatusFrame.left(5), kStatusFrame.mid(5, 30), kStatusFrame.mid(35)}
            << QList<QByteArray> {kStatusFrame} << 0;
        QTest::newRow("two frames in one read")
            << Chunks {kStatusFrame + kParameterFrame} << QList<QByteArray> {kStatusFrame, kParameterFrame} << 0;
        QTest::newRow("a frame and a half")
            << Chunks {kParameterFrame + kStatusFrame.left(20)} << QList<QByteArray> {kParameterFrame} << 20;
        QTest::newRow("stray bytes before a frame")
            << Chunks {hex("0102aa55ff") + kParameterFrame} << QList<QByteArray> {kParameterFrame} << 0;
        // Without a checksum a stray AA 55 FF FF FF is a header like any
        // other: with the next frame's AA as its length it announces 181 bytes.
        QTest::newRow("stray sync makes a header")
            << Chunks {hex("00aa55ffffff") + kParameterFrame} << QList<QByteArray>() << 5 + 15;
        QTest::newRow("length 0 before a frame")
            << Chunks {hex("aa55ffffff00") + kStatusFrame} << QList<QByteArray> {kStatusFrame} << 0;
        QTest::newRow("AA without 55 before a frame")
            << Chunks {hex("aa00aa") + kParameterFrame} << QList<QByteArray> {kParameterFrame} << 0;
        QTest::newRow("sync split over two reads")
            << Chunks {hex("01020304050607aa"), kParameterFrame.mid(1)} << QList<QByteArray> {kParameterFrame} << 0;
        QTest::newRow("garbage only") << Chunks {hex("0102030405060708")} << QList<QByteArray>() << 0;
        QTest::newRow("under six bytes wait") << Chunks {hex("0102030405")} << QList<QByteArray>() << 5;
        QTest::newRow("length 255") << Chunks {longest} << QList<QByteArray> {longest} << 0;
        QTest::newRow("length 255 in pieces")
            << Chunks {longest.left(100), longest.mid(100, 100), longest.mid(200)} << QList<QByteArray> {longest} << 0;
        QTest::newRow("unknown type") << Chunks {unknownType} << QList<QByteArray> {unknownType} << 0;
    }
    void framing()
    {
        QFETCH(Chunks, chunks);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(int, pending);
        MemoryLink link;
        QVERIFY(link.open());
        QVERIFY(link.deliver(chunks));
        QCOMPARE(link.delivered(), frames);
        QCOMPARE(link.server.pendingBytes(), pending);
    }

    // A receiver that sends a command drops the frames behind the one it got.
    void receiverThatSendsClearsTheRest()
    {
        MemoryLink link;
        QVERIFY(link.open());
        connect(&link.server, &CmdServer::sig_sendResponse, &link.server, &CmdServer::requestStatus);
        QVERIFY(link.deliver({kStatusFrame + kStatusFrame + kParameterFrame.left(3)}));
        QCOMPARE(link.frames.count(), 1);
        QCOMPARE(link.server.pendingBytes(), 0);
        QCOMPARE(link.written(), hex("55aaffffff021b0000ab65"));
    }

    void writeOnClosedPortIsLost()
    {
        MemoryLink link;
        QVERIFY(link.open());
        QVERIFY(link.deliver({kParameterFrame.left(3)}));
        link.server.closePort();
        link.server.switchRamanPump(true);
        link.server.requestStatus();
        QCOMPARE(link.written(), QByteArray());
        QVERIFY(!link.server.isPortOpen());
        QCOMPARE(link.server.pendingBytes(), 0);
    }

    // A transport given to the link stays for every port name; its open
    // failure is the link's; its loss is reported once.
    void givenTransportStaysAndReportsItsFailures()
    {
        MemoryLink link;
        link.server.setPortName(QStringLiteral("ttyUSB7"));
        dvs::PortOpenFailure refusal;
        refusal.kind = dvs::PortOpenFailure::Busy;
        refusal.systemError = QStringLiteral("taken");
        link.line->refuseOpen(refusal);
        QVERIFY(!link.server.openPort());
        QCOMPARE(int(link.server.openFailure().kind), int(dvs::PortOpenFailure::Busy));
        QCOMPARE(link.server.openFailure().systemError, QStringLiteral("taken"));
        QCOMPARE(link.server.transport(), link.line);

        link.line->acceptOpen();
        QVERIFY(link.open());
        link.line->hangUp(QStringLiteral("gone"));
        link.line->hangUp(QStringLiteral("gone twice"));
        QVERIFY(link.lost.wait(5000));
        QVERIFY(!link.server.isPortOpen());
        QCoreApplication::processEvents();
        QCOMPARE(link.lost.count(), 1);
        QCOMPARE(link.lost.at(0).at(0).toString(), QStringLiteral("gone"));
    }

    void openFailsOnMissingOrBusyDevice()
    {
        Link link;
        link.server.setPortName(QStringLiteral("/dev/pts/no-such-terminal"));
        QVERIFY(!link.server.openPort());
        QVERIFY(!link.server.isPortOpen());

        QVERIFY(link.open());
        CmdServer second;
        second.setPortName(link.module.devicePath());
        QVERIFY(!second.openPort());
        QVERIFY(link.server.isPortOpen()); // the first holder keeps it
    }

    void portNameAppliesAtNextOpen()
    {
        Link link;
        auto *port = link.server.findChild<QSerialPort *>();
        QVERIFY(port);
        QCOMPARE(port->portName(), QStringLiteral("COM5"));
        QCOMPARE(link.server.currentPortName(), port->portName()); // one default, told alike
        QVERIFY(link.open());

        PtyModule other;
        link.server.setPortName(other.devicePath());
        link.server.requestStatus();
        QCOMPARE(link.module.readExactly(11).size(), 11); // still the first device
        link.server.closePort();
        QVERIFY(link.server.openPort());
        link.server.requestParameters();
        QCOMPARE(other.readExactly(11), hex("55aaffffff02180000ab95"));
    }

    void closeAndReopenKeepThePendingBytes()
    {
        MemoryLink link;
        QVERIFY(link.open());
        QVERIFY(link.deliver({kParameterFrame.left(7)}));
        link.server.closePort();
        QVERIFY(!link.server.isPortOpen());
        link.server.closePort(); // closing a closed port changes nothing
        QCOMPARE(link.server.pendingBytes(), 7);
        QVERIFY(link.server.openPort());
        QVERIFY(link.deliver({kParameterFrame.mid(7)}));
        QCOMPARE(link.delivered(), QList<QByteArray> {kParameterFrame});
    }

    // The link owns its port: destroying it (or its parent) frees the device.
    void destroyingTheLinkClosesTheDevice()
    {
        PtyModule module;
        auto *parent = new QObject;
        auto *server = new CmdServer(parent);
        server->setPortName(module.devicePath());
        QVERIFY(server->openPort());
        QPointer<QSerialPort> port = server->findChild<QSerialPort *>();
        QVERIFY(port);
        delete parent;
        QVERIFY(port.isNull());

        CmdServer next;
        next.setPortName(module.devicePath());
        QVERIFY(next.openPort());
    }

    // The far end goes away: one notice, the port closed, and no busy loop.
    void lostDeviceIsNoticedOnce()
    {
        Link link;
        QVERIFY(link.open());
        link.module.closeMaster();
        QVERIFY(link.lost.wait(5000));
        QVERIFY(!link.server.isPortOpen());

        const double before = cpuSeconds();
        QTest::qWait(1000);
        const double spent = cpuSeconds() - before;
        QVERIFY2(spent < 0.3, qPrintable(QStringLiteral("%1 s of CPU in 1 s").arg(spent)));
        QCOMPARE(link.lost.count(), 1);
        QVERIFY(!link.lost.at(0).at(0).toString().isEmpty()); // the reason, for the operator

        link.server.requestStatus(); // silently lost, as on any closed port
        QVERIFY(!link.server.isPortOpen());
    }

    // Another program reads the same device: the link's read now and then
    // finds nothing (EAGAIN), which the port reports as a read error. That is
    // no lost device: the port stays open and the next frame is delivered.
    void sharedLineStaysOpen()
    {
        Link link;
        SecondReader other(link.module.devicePath());
        if (!other.isOpen())
            QSKIP("the device cannot be opened a second time here");
        QVERIFY(link.open());
        auto *port = link.server.findChild<QSerialPort *>();
        qRegisterMetaType<QSerialPort::SerialPortError>();
        QSignalSpy errors(port, &QSerialPort::errorOccurred);
        for (int i = 0; i < 20; ++i) {
            link.module.writeNow(kStatusFrame);
            QTest::qWait(10);
        }
        QVERIFY2(!errors.isEmpty(), "the second reader never made a read find nothing");
        QVERIFY(other.bytesTaken() > 0);
        QCOMPARE(errors.at(0).at(0).value<QSerialPort::SerialPortError>(), QSerialPort::ReadError);
        QTest::qWait(100);
        QVERIFY(link.server.isPortOpen());
        QCOMPARE(link.lost.count(), 0);

        other.stop();
        link.server.requestStatus(); // a sender starts from an empty buffer
        const int before = link.frames.count();
        QVERIFY(link.deliver({kStatusFrame}));
        QCOMPARE(link.frames.count(), before + 1);
    }

    // A paced line is read at most once an interval while bytes keep coming:
    // frames that arrive during the pause wait in the device and are read in
    // one go, while a command is written at once. The interval is long, so
    // that a loaded machine's scheduling cannot make the frames straddle it.
    void pacedLineIsReadInPassesAndWritesAtOnce()
    {
        Link link;
        link.server.setReadInterval(2000);
        QVERIFY(link.open());
        QSignalSpy reads(&link.server, &CmdServer::sig_bytesReceived);
        link.module.writeNow(kStatusFrame);
        QTRY_COMPARE(link.frames.count(), 1);
        // The pause began with those bytes: these wait for its end.
        for (int i = 0; i < 4; ++i)
            link.module.writeNow(kStatusFrame);
        link.server.requestStatus();
        QCOMPARE(link.module.readExactly(int(dvs::commandFrame(dvs::kStatusQuery, 0).size())),
            dvs::commandFrame(dvs::kStatusQuery, 0));
        QCOMPARE(link.frames.count(), 1); // the command went out while the frames waited
        QTRY_COMPARE_WITH_TIMEOUT(link.frames.count(), 5, 10'000);
        QCOMPARE(reads.count(), 2);
        QVERIFY(link.server.transport()->readPacer()->heldBack() >= 1);
    }

    // Bytes after a quiet interval are read at once, and a device that goes
    // away during a pause is still noticed, once.
    void pacedLineNoticesALostDevice()
    {
        Link link;
        link.server.setReadInterval(200);
        QVERIFY(link.open());
        link.module.writeNow(kStatusFrame);
        QTRY_COMPARE(link.frames.count(), 1);
        link.module.closeMaster();
        QVERIFY(link.lost.wait(5000));
        QVERIFY(!link.server.isPortOpen());
        QCOMPARE(link.lost.count(), 1);
    }

    // Modem-line calls fail on a pseudo-terminal; that is no lost device.
    void harmlessPortErrorsKeepThePortOpen()
    {
        Link link;
        QVERIFY(link.open());
        auto *port = link.server.findChild<QSerialPort *>();
        qRegisterMetaType<QSerialPort::SerialPortError>();
        QSignalSpy errors(port, &QSerialPort::errorOccurred);
        port->setDataTerminalReady(true);
        port->setRequestToSend(true);
        port->pinoutSignals();
        QVERIFY(!errors.isEmpty());
        QTest::qWait(50);
        QVERIFY(link.server.isPortOpen());
        QCOMPARE(link.lost.count(), 0);
        QVERIFY(link.deliver({kParameterFrame}));
        QCOMPARE(link.frames.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCmdServer)
#include "tst_cmdserver.moc"
