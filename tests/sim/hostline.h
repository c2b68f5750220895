// The host's end of a line to the simulated module: a real QSerialPort that
// records what arrives, read by read, with the time of each read.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QVector>

struct Arrival {
    qint64 atMs;
    QByteArray bytes;
};

class HostLine : public QObject
{
    Q_OBJECT

public:
    explicit HostLine(const QString &device);

    bool isOpen() const { return m_port.isOpen(); }
    QSerialPort &port() { return m_port; }
    void send(quint8 code, quint16 value = 0);

    const QVector<Arrival> &arrivals() const { return m_arrivals; }
    QByteArray received() const;
    // Waits until `count` bytes have arrived in all; false on time-out.
    bool waitForBytes(int count, int timeoutMs = 5000);

private:
    QSerialPort m_port;
    QElapsedTimer m_clock;
    QVector<Arrival> m_arrivals;
    int m_total = 0;
};

// The complete response frames at the front of `bytes`, cut by their length
// bytes; stops at the first byte that does not start a valid header.
QVector<QByteArray> responseFrames(const QByteArray &bytes, int *usedBytes = nullptr);
