/*
 * Serves as table rows the alarm numbers that are not Normal or are chattering, newest raisedAt
 * first. Only that list is stored; every cell is read live from the engine's status. refresh runs
 * at construction and on each engine transition. If the list comes out unchanged it repaints
 * through dataChanged, keeping the views' selection; otherwise it resets the model.
 */
#include "panel/alarmlistmodel.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

#include "alarms/alarmengine.h"
#include "panel/alarmtexts.h"

namespace dvs {

AlarmListModel::AlarmListModel(const dvs::AlarmEngine *engine, QObject *parent)
    : QAbstractTableModel(parent)
    , m_engine(engine)
{
    connect(engine, &dvs::AlarmEngine::transition, this, &AlarmListModel::refresh);
    refresh();
}

void AlarmListModel::refresh()
{
    QVector<int> alarms;
    for (int i = 0; i < dvs::kAlarmCount; ++i) {
        if (m_engine->status(i).state != dvs::AlarmState::Normal || m_engine->status(i).chattering)
            alarms.append(i);
    }
    // A stable sort keeps alarm-number order among alarms with the same raisedAt. Ties therefore
    // keep the same order from one refresh to the next and do not force a needless reset.
    std::stable_sort(alarms.begin(), alarms.end(),
        [this](int a, int b) { return m_engine->status(a).raisedAt > m_engine->status(b).raisedAt; });
    // An unchanged list signals the whole table as changed, e.g. with 3 rows from (0,0) to (2,4),
    // since State is column 4.
    if (alarms == m_alarms) {
        // With no rows, index(-1, ...) would be invalid, so nothing is emitted.
        if (!m_alarms.isEmpty())
            emit dataChanged(index(0, 0), index(m_alarms.size() - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_alarms = alarms;
    endResetModel();
}

int AlarmListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_alarms.size(); }

int AlarmListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant AlarmListModel::data(const QModelIndex &index, int role) const
{
    // Guards against a view asking for a row past the current list.
    if (!index.isValid() || index.row() >= m_alarms.size())
        return QVariant();
    const int alarm = m_alarms.at(index.row());
    const dvs::AlarmStatus &s = m_engine->status(alarm);
    // Only the State cell is coloured: red for Alarm severity, dark amber otherwise. An alarm that
    // is neither active nor unacknowledged keeps the view's default colour.
    if (role == Qt::ForegroundRole && index.column() == State) {
        if (!dvs::isActive(s.state) && !dvs::isUnacknowledged(s.state))
            return QVariant();
        return QBrush(dvs::severity(s.level) == dvs::AlarmSeverity::Alarm ? QColor(190, 0, 0) : QColor(150, 95, 0));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case TimeRaised:
        return timeText(s.raisedAt);
    case Reading:
        return dvs::alarmCaption(alarm);
    case Limit:
        return limitText(alarm, s.level, s.limit);
    case ValueAtRaising:
        return valueText(alarm, s.valueAtRaising);
    case State: {
        const QString state =
            s.state == dvs::AlarmState::Shelved ? tr("已搁置至 %1").arg(timeText(s.shelvedUntil)) : stateText(s.state);
        return s.chattering ? tr("%1（%2）").arg(state, chatteringText()) : state;
    }
    default:
        return QVariant();
    }
}

QVariant AlarmListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case TimeRaised:
        return tr("报警时间");
    case Reading:
        return tr("读数");
    case Limit:
        return tr("限值");
    case ValueAtRaising:
        return tr("报警值");
    case State:
        return tr("状态");
    default:
        return QVariant();
    }
}

} // namespace dvs

#include "moc_alarmlistmodel.cpp"
