// Shows the alarms in the window at a glance: each reading's value label in
// amber (warning) or red (alarm), filled while unacknowledged and as coloured
// text once acknowledged, with the limit and the time raised in its tool tip;
// and the alarm button's count ("报警 2", plain "报警" when none is active).
//
// The look is a dynamic property ("alarm") that the window's style sheet
// rules (kAlarmStyleRules) turn into colours, so that it sits beside the
// stale marking instead of replacing it.
#pragma once

#include <QObject>
#include <QVector>

#include "alarms/alarmengine.h"

class QAbstractButton;
class QLabel;

namespace dvs {

class AlarmMarker : public QObject
{
    Q_OBJECT

public:
    // For the style sheet of a widget above the labels and the button.
    static const char kAlarmStyleRules[];

    // valueLabels are indexed by StatusField; none is owned.
    AlarmMarker(const dvs::AlarmEngine *engine, const QVector<QLabel *> &valueLabels, QAbstractButton *button,
        QObject *parent = nullptr);

    // "warning", "warning-new", "alarm", "alarm-new" or "" for an alarm's status.
    static QString lookOf(const dvs::AlarmStatus &status);
    // The tool tip of a reading in alarm: limit, time raised, state.
    static QString toolTipOf(int alarm, const dvs::AlarmStatus &status);

private:
    void show(int alarm);
    void updateButton();

    const dvs::AlarmEngine *m_engine;
    QVector<QLabel *> m_labels;
    QAbstractButton *m_button;
};

} // namespace dvs
