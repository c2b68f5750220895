// Ctrl+C (SIGINT) and SIGTERM as a Qt signal, delivered by the event loop:
// the handler only writes a byte to a pipe that a QSocketNotifier watches,
// so whatever runs on the signal (finishing a file) runs outside the handler.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace dvs {

class StopSignals : public QObject
{
    Q_OBJECT

public:
    // Catches the signals from now until this object is destroyed (one at a time).
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace dvs
