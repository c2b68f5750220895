// The alarm list: every alarm that is not normal, with the operator's
// actions on it: acknowledge the selected rows or all, shelve for a chosen
// time of up to 8 h or unshelve, reset a latched alarm; and the switch of the
// audible signal. Non-modal, beside the panel.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace dvs {
class AlarmEngine;
}

namespace dvs {

class AlarmListModel;

class AlarmListDialog : public QDialog
{
    Q_OBJECT

public:
    AlarmListDialog(dvs::AlarmEngine *engine, QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    AlarmListModel *model() const { return m_model; }
    QCheckBox *soundSwitch() const { return m_sound; }
    // The alarms of the selected rows.
    QList<int> selectedAlarms() const;

signals:
    // The operator wants the editor of the limits.
    void limitsRequested();

private:
    void acknowledgeSelected();
    void shelveSelected();
    void unshelveSelected();
    void resetSelected();
    void updateButtons();

    dvs::AlarmEngine *m_engine;
    AlarmListModel *m_model;
    QTableView *m_table;
    QPushButton *m_acknowledge;
    QPushButton *m_acknowledgeAll;
    QComboBox *m_shelveFor;
    QPushButton *m_shelve;
    QPushButton *m_unshelve;
    QPushButton *m_reset;
    QCheckBox *m_sound;
};

} // namespace dvs
