#include "panel/alarmmarker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStyle>
#include <QVariant>

#include "panel/alarmtexts.h"

namespace dvs {

// Filled amber and red while unacknowledged; once acknowledged, text in a
// dark amber and a dark red that keep a contrast of 4.5:1 on the panel's
// light background (bright amber text there is barely legible).
const char AlarmMarker::kAlarmStyleRules[] =
    "QLabel[alarm=\"warning\"] { color: rgb(150, 95, 0); }\n"
    "QLabel[alarm=\"alarm\"] { color: rgb(190, 0, 0); }\n"
    "QLabel[alarm=\"warning-new\"] { color: black; background-color: rgb(255, 191, 0); }\n"
    "QLabel[alarm=\"alarm-new\"] { color: white; background-color: rgb(210, 0, 0); }\n"
    "QPushButton[alarm=\"warning-new\"] { color: black; background: rgb(255, 191, 0); }\n"
    "QPushButton[alarm=\"alarm-new\"] { color: white; background: rgb(210, 0, 0); }\n"
    "QLabel[chattering=\"true\"] { border: 1px dashed rgb(190, 0, 0); }\n";

namespace {

void setLook(QWidget *widget, const char *property, const QVariant &look)
{
    if (widget->property(property) == look)
        return;
    widget->setProperty(property, look);
    // A dynamic property is read by the style sheet only when the widget is
    // polished again; one not yet shown reads it at its first polish.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

AlarmMarker::AlarmMarker(
    const dvs::AlarmEngine *engine, const QVector<QLabel *> &valueLabels, QAbstractButton *button, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_labels(valueLabels)
    , m_button(button)
{
    connect(engine, &dvs::AlarmEngine::transition, this, [this](const dvs::AlarmTransition &t) {
        if (t.alarm >= 0 && t.alarm < m_labels.size())
            show(t.alarm);
        else if (t.alarm < 0) // new limits: any reading may have changed
            for (int i = 0; i < m_labels.size(); ++i)
                show(i);
        updateButton();
    });
    for (int i = 0; i < m_labels.size(); ++i)
        show(i);
    updateButton();
}

QString AlarmMarker::lookOf(const dvs::AlarmStatus &status)
{
    if (!dvs::isActive(status.state))
        return QString();
    const QString look =
        dvs::severity(status.level) == dvs::AlarmSeverity::Alarm ? QStringLiteral("alarm") : QStringLiteral("warning");
    return dvs::isUnacknowledged(status.state) ? look + QStringLiteral("-new") : look;
}

QString AlarmMarker::toolTipOf(int alarm, const dvs::AlarmStatus &status)
{
    const QString chatter = status.chattering
        ? tr("%1：一分钟内变化过于频繁，每分钟汇总一次（报警列表与日志）").arg(chatteringText())
        : QString();
    if (!dvs::isActive(status.state))
        return chatter;
    const QString tip = tr("%1：%2，%3 报警（%4）")
                            .arg(limitText(alarm, status.level, status.limit), valueText(alarm, status.valueAtRaising),
                                timeText(status.raisedAt), stateText(status.state));
    return chatter.isEmpty() ? tip : chatter + QLatin1Char('\n') + tip;
}

void AlarmMarker::show(int alarm)
{
    QLabel *label = m_labels.at(alarm);
    const dvs::AlarmStatus &status = m_engine->status(alarm);
    setLook(label, "alarm", lookOf(status));
    setLook(label, "chattering", status.chattering);
    // The stale marking puts its words first while the readings are old.
    const QString tip = toolTipOf(alarm, status);
    label->setProperty("alarmToolTip", tip);
    if (!label->property("stale").toBool())
        label->setToolTip(tip);
}

void AlarmMarker::updateButton()
{
    const int active = m_engine->activeCount();
    m_button->setText(active > 0 ? tr("报警 %1").arg(active) : tr("报警"));
    // The button carries the most pressing of the unacknowledged alarms.
    QString look;
    for (int i = 0; i < dvs::kAlarmCount; ++i) {
        const dvs::AlarmStatus &s = m_engine->status(i);
        if (!dvs::isUnacknowledged(s.state))
            continue;
        if (dvs::severity(s.level) == dvs::AlarmSeverity::Alarm) {
            look = QStringLiteral("alarm-new");
            break;
        }
        look = QStringLiteral("warning-new");
    }
    setLook(m_button, "alarm", look);
}

} // namespace dvs

#include "moc_alarmmarker.cpp"
