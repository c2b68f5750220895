/*
 * Builds the preset chooser: the presets of the directory listed by name, the chosen one's
 * description and steps beside them, the folders under them, and buttons to apply, save or close.
 * reload() refills the list from the directory and keeps a name chosen. Every change of row and
 * every setModuleReady() goes through showChosen(), which reads the chosen file again into
 * m_chosen and decides what the buttons offer. "应用…" emits applyRequested() only with a preset
 * that has just read without error, while "保存当前设置…" depends on the port alone, not on the list.
 */
#include "panel/presetdialog.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "panel/presettexts.h"

namespace dvs {

PresetDialog::PresetDialog(const PresetDirectory &directory, QWidget *parent)
    : QDialog(parent)
    , m_directory(directory)
    , m_list(new QListWidget(this))
    , m_details(new QLabel(this))
    , m_apply(new QPushButton(tr("应用…"), this))
    , m_save(new QPushButton(tr("保存当前设置…"), this))
{
    setObjectName(QStringLiteral("presetDialog"));
    setWindowTitle(tr("预设"));
    m_list->setObjectName(QStringLiteral("presetList"));
    m_details->setObjectName(QStringLiteral("presetDetails"));
    m_details->setWordWrap(true);
    m_details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_details->setMinimumWidth(360);
    m_apply->setObjectName(QStringLiteral("presetApplyButton"));
    m_save->setObjectName(QStringLiteral("presetSaveButton"));
    QStringList folders;
    // Every folder the directory reads is named, in native separators, so the operator can find
    // the files to edit or remove them.
    for (const QString &folder : m_directory.folders())
        folders << QDir::toNativeSeparators(folder);
    auto *where = new QLabel(tr("预设文件夹：%1").arg(folders.join(tr("，"))), this);
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(this);
    // Only rejected() is connected below, so the accept role of "应用…" closes nothing: the dialog
    // stays open after a request.
    buttons->addButton(m_apply, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_save, QDialogButtonBox::ActionRole);
    buttons->addButton(tr("关闭"), QDialogButtonBox::RejectRole);
    // Applying is asked for, not done, here: the dialog stays until the
    // operator has confirmed the steps.
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // m_chosenReads is false whenever m_chosen was cleared or failed to load, so an empty or
        // unreadable preset is never sent.
        if (m_chosenReads)
            emit applyRequested(m_chosen);
    });
    connect(m_save, &QPushButton::clicked, this, &PresetDialog::saveRequested);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &PresetDialog::showChosen);

    auto *body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addWidget(m_details, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(where);
    layout->addWidget(buttons);
    resize(720, 400);
    // m_ready is still false here, so both buttons start disabled until the owner calls
    // setModuleReady().
    reload();
}

void PresetDialog::reload(const QString &select)
{
    // With no argument the current name is kept, e.g. "warmup" stays chosen after a refill;
    // reload("new") after a save chooses "new". A name no longer listed falls back to row 0.
    const QString current = select.isEmpty() && m_list->currentItem() ? m_list->currentItem()->text() : select;
    m_list->clear();
    for (const PresetDirectory::Entry &entry : m_directory.list()) {
        auto *item = new QListWidgetItem(entry.name, m_list);
        // The file's path and its listing error ride on the item, to be read back by showChosen().
        item->setData(Qt::UserRole, entry.path);
        item->setData(Qt::UserRole + 1, entry.error);
        if (!entry.error.isEmpty())
            item->setForeground(QColor(255, 110, 110));
    }
    // With an empty list no row becomes current, and showChosen() shows the hint about saving.
    const QList<QListWidgetItem *> found = m_list->findItems(current, Qt::MatchExactly);
    m_list->setCurrentRow(found.isEmpty() ? 0 : m_list->row(found.first()));
    // clear() and setCurrentRow() may already have called showChosen() through currentRowChanged,
    // but not when the row number stays the same (row 0 before and after), so the details are read
    // again here.
    showChosen();
}

void PresetDialog::setModuleReady(bool ready)
{
    m_ready = ready;
    showChosen();
}

void PresetDialog::showChosen()
{
    // Cleared before loading, so a failed load leaves nothing to apply.
    m_chosenReads = false;
    m_chosen = {};
    QListWidgetItem *item = m_list->currentItem();
    if (!item) {
        m_details->setText(tr("还没有预设。打开串口后可用“保存当前设置…”把模块此刻的设定值存为预设。"));
    } else {
        const QString path = item->data(Qt::UserRole).toString();
        QString error = item->data(Qt::UserRole + 1).toString();
        // Read again when chosen: what is applied is what the file says now.
        if (error.isEmpty())
            m_chosenReads = m_directory.load(path, &m_chosen, &error);
        if (m_chosenReads) {
            QString text = m_chosen.description.isEmpty() ? QString() : m_chosen.description + QStringLiteral("\n\n");
            text += stepListText(m_chosen.steps);
            m_details->setText(text);
        } else {
            m_details->setText(tr("此预设文件无法读取，不能应用：\n%1").arg(error));
        }
    }
    // Applying needs an open port and a readable file; saving needs only the port, since it reads
    // from the module.
    m_apply->setEnabled(m_ready && m_chosenReads);
    m_save->setEnabled(m_ready);
    const QString why = m_ready ? QString() : tr("需先打开串口");
    m_apply->setToolTip(why);
    m_save->setToolTip(why);
}

} // namespace dvs

#include "moc_presetdialog.cpp"
