// The alarms the operator has to see, as a table: every alarm that is not
// normal (active, returned but unacknowledged, latched, shelved), the most
// recently raised first, with the time raised, the reading, the limit, the
// value at raising and the state.
#pragma once

#include <QAbstractTableModel>
#include <QVector>

namespace dvs {
class AlarmEngine;
}

namespace dvs {

class AlarmListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TimeRaised, Reading, Limit, ValueAtRaising, State, ColumnCount };

    explicit AlarmListModel(const dvs::AlarmEngine *engine, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int alarmAt(int row) const { return m_alarms.value(row, -1); }
    int rowOf(int alarm) const { return m_alarms.indexOf(alarm); }

public slots:
    // Takes the engine's states again (after each transition).
    void refresh();

private:
    const dvs::AlarmEngine *m_engine;
    QVector<int> m_alarms; // shown, in row order
};

} // namespace dvs
