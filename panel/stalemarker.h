#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

class QLabel;

namespace dvs {

// Shows the readings as stale (dimmed, the time of the last status frame in
// their tool tip) when they no longer follow the module: no status frame for
// 3 s while the auto refresh runs, or the port closed. The next status frame
// makes them live again.
class StaleMarker : public QObject
{
    Q_OBJECT

public:
    StaleMarker(const QList<QLabel *> &labels, QObject *parent = nullptr);

    // monotonicMs is on the steady clock of dvs::monotonicNowMs().
    void statusArrived(qint64 monotonicMs, const QDateTime &received);
    // While watching, silence of 3 s marks the readings stale.
    void setWatching(bool watching);
    void markStale();

private:
    void setStale(bool stale);
    void silenceTimedOut();

    QList<QLabel *> m_labels;
    QTimer m_silence;
    QDateTime m_lastStatus;
    qint64 m_quietSinceMs = 0; // steady clock: the last status frame or the start of watching
    bool m_watching = false;
    bool m_stale = false;
};

} // namespace dvs
