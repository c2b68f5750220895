#include "panel/stalemarker.h"

#include <QLabel>
#include <QVariant>

#include "device/readingstream.h"

namespace dvs {

namespace {

const int kSilenceMs = 3000;
const char kStaleStyle[] = "color: rgb(150, 150, 150);";

} // namespace

StaleMarker::StaleMarker(const QList<QLabel *> &labels, QObject *parent)
    : QObject(parent)
    , m_labels(labels)
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &StaleMarker::silenceTimedOut);
}

// Called for every status frame, up to 217 times a second: restarting the
// timer here would register and unregister it with the event loop each time,
// so the frame's time is only noted and the timer, once it fires, looks at
// how long the line has really been quiet.
void StaleMarker::statusArrived(qint64 monotonicMs, const QDateTime &received)
{
    m_lastStatus = received;
    m_quietSinceMs = monotonicMs;
    if (m_watching && !m_silence.isActive())
        m_silence.start(kSilenceMs);
    setStale(false);
}

void StaleMarker::setWatching(bool watching)
{
    m_watching = watching;
    if (watching) {
        m_quietSinceMs = dvs::monotonicNowMs();
        m_silence.start(kSilenceMs);
    } else {
        m_silence.stop();
    }
}

void StaleMarker::silenceTimedOut()
{
    const qint64 quietMs = dvs::monotonicNowMs() - m_quietSinceMs;
    if (quietMs >= kSilenceMs)
        markStale();
    else
        m_silence.start(int(kSilenceMs - quietMs)); // a frame came meanwhile
}

void StaleMarker::markStale()
{
    m_silence.stop();
    setStale(true);
}

void StaleMarker::setStale(bool stale)
{
    if (stale == m_stale)
        return;
    m_stale = stale;
    const QString toolTip = !stale ? QString()
        : m_lastStatus.isValid()
        ? tr("数据已过时：最后一次状态帧 %1").arg(m_lastStatus.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        : tr("数据已过时：尚未收到状态帧");
    for (QLabel *label : m_labels) {
        label->setProperty("stale", stale);
        label->setStyleSheet(stale ? QString::fromLatin1(kStaleStyle) : QString());
        // What the alarm marking says stays, after the staleness's own words.
        const QString alarmTip = label->property("alarmToolTip").toString();
        label->setToolTip(
            toolTip.isEmpty() || alarmTip.isEmpty() ? toolTip + alarmTip : toolTip + QLatin1Char('\n') + alarmTip);
    }
}

} // namespace dvs

#include "moc_stalemarker.cpp"
