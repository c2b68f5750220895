// The alarms drawn over the trend chart: each configured limit as a dashed
// line across its reading's plot (over the curves), in the reading's colour, and the spans in
// which a reading was in alarm shaded (amber for a warning, red for an
// alarm). The items belong to the plots of the curves; this keeps them up
// to date with the limits and with the view's time.
#pragma once

#include <QVector>

#include <array>

#include "alarms/alarmlimits.h"

class QwtPlotCurve;
class QwtPlotMarker;
class QwtPlotZoneItem;

namespace dvs {

class AlarmSpans;

class AlarmOverlay
{
public:
    // The curve of each reading (indexed by StatusField), already on its plot.
    explicit AlarmOverlay(const std::array<QwtPlotCurve *, kStatusFieldCount> &curves);
    ~AlarmOverlay();
    AlarmOverlay(const AlarmOverlay &) = delete;
    AlarmOverlay &operator=(const AlarmOverlay &) = delete;

    // A line per limit set, replacing those of the limits before.
    void setLimits(const AlarmLimits &limits);
    void setSpans(const AlarmSpans *spans) { m_spans = spans; }

    // Before a replot: the shaded spans of [fromMs, toMs), and the limits of
    // hidden curves hidden with them.
    void update(qint64 fromMs, qint64 toMs);

    const QVector<QwtPlotMarker *> &limitLines(StatusField field) const { return m_lines[size_t(field)]; }
    const QVector<QwtPlotZoneItem *> &zones(StatusField field) const { return m_zones[size_t(field)]; }

private:
    std::array<QwtPlotCurve *, kStatusFieldCount> m_curves;
    std::array<QVector<QwtPlotMarker *>, kStatusFieldCount> m_lines;
    std::array<QVector<QwtPlotZoneItem *>, kStatusFieldCount> m_zones; // a pool; the unused ones hidden
    const AlarmSpans *m_spans = nullptr;
};

} // namespace dvs
