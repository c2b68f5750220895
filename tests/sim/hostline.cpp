/*
 * Opens the named serial port with the device's line settings and logs each read with its time
 * since construction. Tests send command frames through it and wait for a total byte count. Then
 * responseFrames cuts the joined bytes into complete response frames.
 */
#include "tests/sim/hostline.h"

#include "device/linesettings.h"
#include "device/protocol.h"

#include <QTest>

HostLine::HostLine(const QString &device)
{
    m_port.setPortName(device);
    dvs::applyLineSettings(&m_port);
    // The result of open is not kept here; callers see it through isOpen().
    m_port.open(QIODevice::ReadWrite);
    m_clock.start();
    // Each readyRead drains the port, so one Arrival holds everything buffered at that moment,
    // stamped in milliseconds since m_clock started.
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = m_port.readAll();
        m_total += bytes.size();
        m_arrivals.append({m_clock.elapsed(), bytes});
    });
}

void HostLine::send(quint8 code, quint16 value) { m_port.write(dvs::commandFrame(code, value)); }

QByteArray HostLine::received() const
{
    QByteArray all;
    for (const Arrival &a : m_arrivals)
        all += a.bytes;
    return all;
}

bool HostLine::waitForBytes(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // m_total grows only in the readyRead slot, which runs while qWait spins the event loop;
    // without that wait the loop would never see new bytes.
    while (m_total < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

QVector<QByteArray> responseFrames(const QByteArray &bytes, int *usedBytes)
{
    QVector<QByteArray> frames;
    int at = 0;
    for (;;) {
        const QByteArray rest = bytes.mid(at);
        const int length = dvs::responseFrameLength(rest);
        // Stops at a bad header or at a frame whose tail has not arrived yet. The header is
        // checked in the same condition as the length, so a short or invalid front ends the scan.
        // usedBytes then marks where the unconsumed bytes begin.
        if (!dvs::isValidResponseHeader(rest) || rest.size() < length)
            break;
        frames.append(rest.left(length));
        at += length;
    }
    if (usedBytes)
        *usedBytes = at;
    return frames;
}

#include "moc_hostline.cpp"
