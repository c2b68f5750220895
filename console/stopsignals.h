// Ctrl+C (SIGINT) and SIGTERM as a Qt signal, delivered by the event loop:
// the handler only writes a byte to a pipe that a QSocketNotifier watches,
// so whatever runs on the signal (finishing a file) runs outside the handler.
// A service may take SIGHUP as well (by default it ends the process, and a
// service manager counts that as a clean end).
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace dvs {

class StopSignals : public QObject
{
    Q_OBJECT

public:
    // Catches the signals from now until this object is destroyed (one at a time).
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // From now on SIGHUP emits hangUp() instead of ending the process.
    void catchHangUp();
    // The signal behind the last stopRequested(): "SIGTERM" or "SIGINT".
    QString reason() const { return m_reason; }

signals:
    void stopRequested();
    void hangUp();

private:
    QSocketNotifier *m_notifier = nullptr;
    QString m_reason;
    bool m_hangUp = false;
};

} // namespace dvs
