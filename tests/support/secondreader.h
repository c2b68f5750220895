// Another program reading the same serial device as the host under test: it
// opens the device path a second time and takes every byte it can. Made
// before the host opens its port, it is told of arriving bytes first, so the
// host's read that follows finds nothing (EAGAIN), as with a second program
// that is quicker than the host.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

class SecondReader : public QObject
{
    Q_OBJECT

public:
    explicit SecondReader(const QString &devicePath);
    ~SecondReader() override;

    // False when the device could not be opened a second time (an exclusive
    // open holds for users other than root).
    bool isOpen() const { return m_fd >= 0; }
    // Stops taking bytes; the host gets them all again.
    void stop();
    qint64 bytesTaken() const { return m_taken; }

private:
    void take();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    qint64 m_taken = 0;
};
