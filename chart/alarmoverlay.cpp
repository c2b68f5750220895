/*
 * Draws alarm limits and alarm spans on the trend plots. setLimits rebuilds, for each reading, one
 * dashed TopMarker per configured limit on the plot of that reading's curve, in the curve's
 * colour. update takes the visible time range, makes the markers follow the curve's visibility,
 * and fills a per-reading pool of vertical zone items from AlarmSpans. The pool grows as needed
 * and its unused zones are hidden. The overlay owns every marker and zone it creates and deletes
 * them in its destructor.
 */
#include "chart/alarmoverlay.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoneitem.h>
#include <qwt_text.h>

#include <QPen>

#include "alarms/alarmspans.h"
#include "chart/topmarker.h"

namespace dvs {

namespace {

// Zones above the grid, below the curves (whose z is 20); the limit lines
// are drawn over the whole picture (dvs::TopMarker).
constexpr double kZoneZ = 5, kLineZ = 15;
// Alpha values of 45 and 60 keep the shading translucent so the grid shows through, with alarms
// slightly stronger than warnings.
const QColor kWarningShade(255, 191, 0, 45), kAlarmShade(255, 60, 60, 60);

// Pairs a level with a pointer to the ReadingLimits field that holds it, so one loop covers all
// four limits.
struct LimitLine {
    AlarmLevel level;
    std::optional<double> ReadingLimits::*member;
};
const LimitLine kLimitLines[] = {{AlarmLevel::LoLo, &ReadingLimits::lolo}, {AlarmLevel::Lo, &ReadingLimits::lo},
    {AlarmLevel::Hi, &ReadingLimits::hi}, {AlarmLevel::HiHi, &ReadingLimits::hihi}};

// High limits get their label above the line and low limits below it, on the out-of-range side.
bool isHighLevel(AlarmLevel level) { return level == AlarmLevel::Hi || level == AlarmLevel::HiHi; }

} // namespace

AlarmOverlay::AlarmOverlay(const std::array<QwtPlotCurve *, kStatusFieldCount> &curves)
    : m_curves(curves)
{ }

AlarmOverlay::~AlarmOverlay()
{
    // The items detach themselves from their plots: the overlay must go
    // before the plots (a member of the window, as the plots are its children).
    for (auto &lines : m_lines)
        qDeleteAll(lines);
    for (auto &zones : m_zones)
        qDeleteAll(zones);
}

void AlarmOverlay::setLimits(const AlarmLimits &limits)
{
    for (int i = 0; i < kStatusFieldCount; ++i) {
        // Old lines are deleted even for a reading whose curve has no plot, so no reading keeps
        // stale limits.
        qDeleteAll(m_lines[size_t(i)]);
        m_lines[size_t(i)].clear();
        QwtPlotCurve *curve = m_curves[size_t(i)];
        if (!curve || !curve->plot())
            continue;
        const QColor colour = curve->pen().color();
        for (const LimitLine &l : kLimitLines) {
            // An unset optional means that limit is not configured and gets no line.
            const std::optional<double> &value = limits[size_t(i)].*l.member;
            if (!value)
                continue;
            auto *line =
                new TopMarker(QStringLiteral("%1 %2").arg(curve->title().text(), QLatin1String(levelName(l.level))));
            line->setLineStyle(QwtPlotMarker::HLine);
            // Warnings dashed, alarms dashed and thicker.
            line->setLinePen(colour, severity(l.level) == AlarmSeverity::Alarm ? 2 : 1, Qt::DashLine);
            line->setYValue(*value);
            QwtText label(QLatin1String(levelName(l.level)));
            label.setColor(colour);
            line->setLabel(label);
            line->setLabelAlignment(Qt::AlignLeft | (isHighLevel(l.level) ? Qt::AlignTop : Qt::AlignBottom));
            line->setZ(kLineZ);
            // Left out of the legend, so only the curves appear there.
            line->setItemAttribute(QwtPlotItem::Legend, false);
            line->attach(curve->plot());
            m_lines[size_t(i)].append(line);
        }
    }
}

void AlarmOverlay::update(qint64 fromMs, qint64 toMs)
{
    for (int i = 0; i < kStatusFieldCount; ++i) {
        QwtPlotCurve *curve = m_curves[size_t(i)];
        if (!curve || !curve->plot())
            continue;
        // Lines follow their curve's visibility; a hidden curve also gets an empty span list, so
        // all its zones are hidden below.
        const bool shown = curve->isVisible();
        for (QwtPlotMarker *line : m_lines[size_t(i)])
            line->setVisible(shown);
        const QVector<AlarmSpans::Span> spans =
            m_spans && shown ? m_spans->spans(i, fromMs, toMs) : QVector<AlarmSpans::Span>();
        QVector<QwtPlotZoneItem *> &zones = m_zones[size_t(i)];
        // The pool only grows: each zone is attached once and reused by later updates.
        while (zones.size() < spans.size()) {
            auto *zone = new QwtPlotZoneItem;
            zone->setOrientation(Qt::Vertical);
            zone->setPen(QPen(Qt::NoPen));
            zone->setZ(kZoneZ);
            zone->setItemAttribute(QwtPlotItem::Legend, false);
            zone->attach(curve->plot());
            zones.append(zone);
        }
        for (int z = 0; z < zones.size(); ++z) {
            if (z >= spans.size()) {
                zones[z]->setVisible(false);
                continue;
            }
            const AlarmSpans::Span &s = spans.at(z);
            // Clipped to the view, e.g. a span from 100 to 900 in a view from 500 to 1500 gives a
            // zone from 500 to 900.
            zones[z]->setInterval(double(qMax(s.fromMs, fromMs)), double(qMin(s.toMs, toMs)));
            zones[z]->setBrush(s.severity == AlarmSeverity::Alarm ? kAlarmShade : kWarningShade);
            zones[z]->setVisible(true);
        }
    }
}

} // namespace dvs
