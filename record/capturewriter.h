// Writes a capture: every read and every write of the link, in both
// directions, with its time, as the text lines of device/capture.h. The
// owner of the link connects its traffic (CmdServer's sig_bytesSent and
// sig_bytesReceived) to sltSent and sltReceived, which keep nothing while no
// capture runs: the recorder stays beside the link, not above it. Lines
// reach the disk at least once a second, as the recorder's rows do; a write
// error stops the capture and says why, the lines written before stay.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include "device/capture.h"

namespace dvs {

class CaptureWriter : public QObject
{
    Q_OBJECT

public:
    explicit CaptureWriter(QObject *parent = nullptr);
    ~CaptureWriter() override; // finishes a capture still running

    // Creates (or empties) the file, writes the header with the link's port
    // name and the wall-clock start, and from then on one line per read and
    // per write handed to the slots. False, capturing nothing, with errorString().
    bool start(const QString &path, const QString &portName);
    void stop();

    bool isCapturing() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    QString errorString() const { return m_error; }
    qint64 recordCount() const { return m_records; }

signals:
    void failed(const QString &reason);

public slots:
    void sltSent(const QByteArray &bytes);
    void sltReceived(const QByteArray &bytes);

private:
    void add(CaptureDirection direction, const QByteArray &bytes);
    void flush();
    void fail();

    QFile m_file;
    QString m_error;
    QByteArray m_buffer;
    QTimer m_flushTimer;
    QElapsedTimer m_clock;
    qint64 m_records = 0;
    qint64 m_committed = 0; // bytes in the file that end on a whole line
};

} // namespace dvs
