#include "panel/stalemarker.h"

#include <QLabel>
#include <QVariant>

namespace {

const int kSilenceMs = 3000;
const char kStaleStyle[] = "color: rgb(150, 150, 150);";

} // namespace

StaleMarker::StaleMarker(const QList<QLabel *> &labels, QObject *parent)
    : QObject(parent)
    , m_labels(labels)
{
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceMs);
    connect(&m_silence, &QTimer::timeout, this, &StaleMarker::markStale);
}

void StaleMarker::statusArrived(const QDateTime &received)
{
    m_lastStatus = received;
    if (m_watching)
        m_silence.start();
    setStale(false);
}

void StaleMarker::setWatching(bool watching)
{
    m_watching = watching;
    if (watching)
        m_silence.start();
    else
        m_silence.stop();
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
        label->setToolTip(toolTip);
    }
}
