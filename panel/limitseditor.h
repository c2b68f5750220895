// The editor of the limits: a table of the nineteen readings (reading, unit,
// LoLo, Lo, Hi, HiHi, deadband, on- and off-delay, latch), checked before it
// is saved; saved atomically to the limits file, then handed to the engine.
// An empty cell is no limit.
#pragma once

#include <QDialog>

#include "alarms/alarmlimits.h"

class QLabel;
class QTableWidget;

namespace dvs {

class LimitsEditor : public QDialog
{
    Q_OBJECT

public:
    enum Column { Reading, Unit, LoLo, Lo, Hi, HiHi, Deadband, OnDelay, OffDelay, Latch, ColumnCount };

    LimitsEditor(const dvs::AlarmLimits &limits, const QString &path, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // What is wrong with the table or the file, as last said; empty when nothing.
    QString problem() const;
    // The readings with a limit but neither deadband nor delays, which
    // chatter on a noisy value, as the editor warns of them; empty when none.
    QString warning() const;
    // The table read back, or false with problem() naming the reading and the column.
    bool readTable(dvs::AlarmLimits *out);

    // Checks and saves; on success emits saved() and closes.
    void save();

signals:
    void saved(const dvs::AlarmLimits &limits);

private:
    void fill(const dvs::AlarmLimits &limits);
    void showProblem(const QString &text, int row = -1, int column = -1);
    void updateWarning();

    QString m_path;
    QTableWidget *m_table;
    QLabel *m_problem;
    QLabel *m_warning;
};

} // namespace dvs
