/*
 * Builds the alarm list window over an AlarmListModel and turns the operator's buttons into
 * AlarmEngine calls on the alarms of the selected rows. Each action reads selectedAlarms(), which
 * maps the selected rows to alarm numbers through the model, and then calls the engine once per
 * alarm. The engine's transitions refresh the model, and the model's modelReset or dataChanged
 * signal reruns updateButtons. That way the enabled buttons follow both the selection and the
 * engine's states.
 */
#include "panel/alarmlistdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "alarms/alarmengine.h"
#include "panel/alarmlistmodel.h"

namespace dvs {

namespace {

// What the operator may choose to shelve an alarm for; the engine takes at most 8 h.
struct ShelveChoice {
    const char *text;
    qint64 ms;
};
// Durations are in milliseconds and go into the combo box as item data. The largest is 8 * 3600 *
// 1000 = 28 800 000, which still fits in an int before it widens to qint64.
const ShelveChoice kShelveChoices[] = {
    {QT_TRANSLATE_NOOP("dvs::AlarmListDialog", "15 分钟"), 15 * 60 * 1000},
    {QT_TRANSLATE_NOOP("dvs::AlarmListDialog", "1 小时"), 3600 * 1000},
    {QT_TRANSLATE_NOOP("dvs::AlarmListDialog", "4 小时"), 4 * 3600 * 1000},
    {QT_TRANSLATE_NOOP("dvs::AlarmListDialog", "8 小时"), 8 * 3600 * 1000},
};

} // namespace

AlarmListDialog::AlarmListDialog(dvs::AlarmEngine *engine, QWidget *parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_model(new AlarmListModel(engine, this))
    , m_table(new QTableView(this))
    , m_acknowledge(new QPushButton(tr("确认"), this))
    , m_acknowledgeAll(new QPushButton(tr("全部确认"), this))
    , m_shelveFor(new QComboBox(this))
    , m_shelve(new QPushButton(tr("搁置"), this))
    , m_unshelve(new QPushButton(tr("取消搁置"), this))
    , m_reset(new QPushButton(tr("复位"), this))
    , m_sound(new QCheckBox(tr("声音提示"), this))
{
    setWindowTitle(tr("报警列表"));
    setObjectName(QStringLiteral("alarmListDialog"));
    // setModel replaces the view's selection model, so the selectionChanged connection below must
    // come after it to reach the model that is actually in use.
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected; each action applies to every selected alarm.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // QT_TRANSLATE_NOOP only marks the texts. tr() translates them here in the
    // dvs::AlarmListDialog context they were marked in, and the duration is stored as the item's
    // data for shelveSelected to read.
    for (const ShelveChoice &c : kShelveChoices)
        m_shelveFor->addItem(tr(c.text), c.ms);
    m_shelveFor->setToolTip(tr("搁置的时长，最多 8 小时；到时报警自动恢复"));
    m_sound->setToolTip(tr("有未确认的报警时发出提示音"));
    auto *limits = new QPushButton(tr("报警限值…"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_acknowledge);
    buttons->addWidget(m_acknowledgeAll);
    buttons->addSpacing(12);
    buttons->addWidget(m_shelveFor);
    buttons->addWidget(m_shelve);
    buttons->addWidget(m_unshelve);
    buttons->addWidget(m_reset);
    buttons->addStretch();
    buttons->addWidget(m_sound);
    buttons->addWidget(limits);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(760, 320);

    connect(m_acknowledge, &QPushButton::clicked, this, &AlarmListDialog::acknowledgeSelected);
    // Acknowledge-all ignores the selection and leaves the choice of alarms to the engine.
    connect(m_acknowledgeAll, &QPushButton::clicked, this, [this] { m_engine->acknowledgeAll(); });
    connect(m_shelve, &QPushButton::clicked, this, &AlarmListDialog::shelveSelected);
    connect(m_unshelve, &QPushButton::clicked, this, &AlarmListDialog::unshelveSelected);
    connect(m_reset, &QPushButton::clicked, this, &AlarmListDialog::resetSelected);
    // The click is only forwarded as limitsRequested; the dialog opens no editor of its own.
    connect(limits, &QPushButton::clicked, this, &AlarmListDialog::limitsRequested);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AlarmListDialog::updateButtons);
    // A reset of the model drops the selection: the buttons follow.
    connect(m_model, &QAbstractItemModel::modelReset, this, &AlarmListDialog::updateButtons);
    // refresh emits dataChanged when the set of rows stays the same but states change. Without
    // this, for example, acknowledging a selected alarm would leave its acknowledge button
    // enabled.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &AlarmListDialog::updateButtons);
    // Sets the buttons for the initial, empty selection.
    updateButtons();
}

// selectedRows() yields one index per fully selected row; alarmAt turns each row into its alarm
// number, or -1 for a row outside the list.
QList<int> AlarmListDialog::selectedAlarms() const
{
    QList<int> alarms;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        alarms.append(m_model->alarmAt(index.row()));
    return alarms;
}

void AlarmListDialog::acknowledgeSelected()
{
    for (int alarm : selectedAlarms())
        m_engine->acknowledge(alarm);
}

void AlarmListDialog::shelveSelected()
{
    // Reads back the milliseconds stored with the chosen item, e.g. "1 小时" gives 3 600 000.
    const qint64 ms = m_shelveFor->currentData().toLongLong();
    for (int alarm : selectedAlarms())
        m_engine->shelve(alarm, ms);
}

void AlarmListDialog::unshelveSelected()
{
    for (int alarm : selectedAlarms())
        m_engine->unshelve(alarm);
}

void AlarmListDialog::resetSelected()
{
    for (int alarm : selectedAlarms())
        m_engine->reset(alarm);
}

// ORs over the selected alarms. Acknowledge is enabled if any is unacknowledged, unshelve if any
// is Shelved, reset if any is LatchedAcknowledged, and shelve whenever anything is selected.
// Acknowledge-all depends only on the engine's count. For example, selecting one
// LatchedAcknowledged alarm alone enables shelve and reset.
void AlarmListDialog::updateButtons()
{
    bool unacknowledged = false, shelved = false, latched = false, any = false;
    for (int alarm : selectedAlarms()) {
        const dvs::AlarmState state = m_engine->status(alarm).state;
        any = true;
        unacknowledged = unacknowledged || dvs::isUnacknowledged(state);
        shelved = shelved || state == dvs::AlarmState::Shelved;
        latched = latched || state == dvs::AlarmState::LatchedAcknowledged;
    }
    m_acknowledge->setEnabled(unacknowledged);
    m_acknowledgeAll->setEnabled(m_engine->unacknowledgedCount() > 0);
    m_shelve->setEnabled(any);
    m_unshelve->setEnabled(shelved);
    m_reset->setEnabled(latched);
}

} // namespace dvs

#include "moc_alarmlistdialog.cpp"
