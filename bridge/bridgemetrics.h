// The bridge's state as Prometheus metrics (text exposition format 0.0.4):
// the readings in base units (℃, dBm, and the module's mA as amperes), the
// last value and the minimum and maximum of the last whole second, the
// set-points, whether the module answers, the age of its last frame, each
// alarm's condition and state, and the bridge's own counters. Fed from the
// bridge's signals (the frames its link decoded, never decoded again); the
// alarms are read from the engine at each scrape. Every series carries the
// labels site and module; the others (reading, level, state, device, type,
// result) take values from fixed lists only.
#pragma once

#include "device/readingstream.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>

namespace dvs {

class AlarmEngine;

class BridgeMetrics : public QObject
{
    Q_OBJECT

public:
    // The window of the min/max families.
    static constexpr qint64 kWindowMs = 1000;

    BridgeMetrics(const QString &site, const QString &module, const QString &version, QObject *parent = nullptr);

    // The alarms are read from it at each scrape; none exported without it.
    void watchAlarms(const AlarmEngine *engine) { m_alarms = engine; }

    // The page a scrape returns; the frame's age as of nowMs (steady clock).
    QByteArray exposition(qint64 nowMs) const;
    QByteArray exposition() const { return exposition(monotonicNowMs()); }

    // The label value of a reading: its key without the unit ("laser_temperature").
    static QByteArray readingLabel(int field);

public slots:
    void addStatus(const dvs::StatusSample &sample);
    void setSetPoints(const dvs::ParameterSample &sample);
    void setModuleOnline(bool online) { m_online = online; }
    void setBrokerConnected(bool connected);
    // A QoS 1 message the broker acknowledged (reasonCode < 128) or refused.
    void countPublished(int reasonCode);
    void setDroppedTotal(qint64 total) { m_dropped = total; }
    // "applied", "refused" or "failed"; any other word is not counted.
    void countCommand(const QString &result);

private:
    struct Window {
        int frames = 0;
        qint64 startMs = 0;
        StatusReadings min {}, max {};
    };

    QByteArray m_labels; // site="…",module="…"
    QByteArray m_version;
    const AlarmEngine *m_alarms = nullptr;

    bool m_haveStatus = false;
    StatusSample m_last;
    Window m_current, m_complete; // the second being gathered, the last whole one
    bool m_haveSetPoints = false;
    SetPoints m_setPoints {};
    bool m_online = false;
    bool m_brokerConnected = false;

    qint64 m_statusFrames = 0, m_parameterFrames = 0;
    qint64 m_published = 0, m_refused = 0, m_dropped = 0, m_connections = 0;
    std::array<qint64, 5> m_commands {}; // applied, refused, failed, expired, stopped
};

} // namespace dvs
