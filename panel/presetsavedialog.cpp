/*
 * Saves the set-points read from the module and the pump states handed in as a new preset of the
 * user's. preset() rebuilds the preset from the fields each time it is needed. A change of rate
 * redraws the step list. save() checks the name and makes sure the saved form parses back, then
 * asks once before replacing a file of that name in the first folder. Only after that is the
 * preset handed to the directory, and saved(name, path) is emitted before accept(). Every failure
 * leaves the dialog open, with the reason in m_problem.
 */
#include "panel/presetsavedialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "panel/presettexts.h"

namespace dvs {

PresetSaveDialog::PresetSaveDialog(const SetPoints &setPoints, const std::array<bool, kDeviceCount> &pumpsOn,
    const PresetDirectory &directory, QWidget *parent)
    : QDialog(parent)
    , m_setPoints(setPoints)
    , m_pumpsOn(pumpsOn)
    , m_directory(directory)
    , m_name(new QLineEdit(this))
    , m_description(new QLineEdit(this))
    , m_rate(new QSpinBox(this))
    , m_steps(new QLabel(this))
    , m_problem(new QLabel(this))
{
    setObjectName(QStringLiteral("presetSaveDialog"));
    setWindowTitle(tr("保存预设"));
    m_name->setObjectName(QStringLiteral("presetName"));
    m_name->setMaxLength(kPresetNameMaxLength);
    m_name->setToolTip(tr("字母、数字、“_”、“-”和“.”（不在开头），即预设文件的名字。"));
    m_description->setObjectName(QStringLiteral("presetDescription"));
    m_rate->setObjectName(QStringLiteral("presetRate"));
    // A ramp slower than 1 mA/s is no use to an operator; the fastest is the
    // Raman's whole range in a second.
    m_rate->setRange(0, setPointMaximum(Device::Raman));
    m_rate->setSuffix(QStringLiteral(" mA/s"));
    m_rate->setSpecialValueText(tr("不爬升（一步到位）"));
    m_steps->setObjectName(QStringLiteral("presetSteps"));
    m_steps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->setObjectName(QStringLiteral("presetProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: rgb(255, 110, 110);"));
    m_problem->setWordWrap(true);
    // With no folders value(0) is an empty string, so only the label's prefix shows.
    const QString folder = m_directory.folders().value(0);
    auto *where = new QLabel(tr("保存到：%1").arg(QDir::toNativeSeparators(folder)), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *fields = new QFormLayout;
    fields->addRow(tr("名称："), m_name);
    fields->addRow(tr("说明："), m_description);
    fields->addRow(tr("爬升速率："), m_rate);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(tr("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PresetSaveDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    // The module does not report its pumps: what the window's buttons show is all there is to save.
    layout->addWidget(new QLabel(tr("将保存的步骤（设定值读自模块，泵的状态取自本窗口的开泵按钮）："), this));
    layout->addWidget(m_steps);
    layout->addWidget(m_problem);
    layout->addWidget(where);
    layout->addWidget(buttons);
    // Only the rate is connected: it is the one field whose change the step list shows.
    connect(m_rate, QOverload<int>::of(&QSpinBox::valueChanged), this, &PresetSaveDialog::showSteps);
    showSteps();
}

Preset PresetSaveDialog::preset() const
{
    // Both texts are trimmed, so " warm " is checked and saved as "warm".
    return presetFromState(
        m_name->text().trimmed(), m_description->text().trimmed(), m_setPoints, m_pumpsOn, double(m_rate->value()));
}

QString PresetSaveDialog::problem() const { return m_problem->text(); }

void PresetSaveDialog::showSteps() { m_steps->setText(stepListText(preset().steps)); }

void PresetSaveDialog::save()
{
    const Preset p = preset();
    QString error;
    if (!isValidPresetName(p.name, &error)) {
        m_problem->setText(tr("名称不可用：%1").arg(error));
        return;
    }
    // The same check as every reader's, so that what is saved can be applied.
    Preset readBack;
    if (!parsePreset(presetToJson(p), &readBack, &error)) {
        m_problem->setText(tr("模块的设定值不能存为预设：%1").arg(error));
        return;
    }
    const QString folder = m_directory.folders().value(0);
    // The file is the name plus ".json" in the first folder, e.g. "warm" gives "warm.json" there.
    const bool taken = QFileInfo::exists(QDir(folder).filePath(p.name + QStringLiteral(".json")));
    // First press on taken "warm": m_replaceAsked becomes "warm" and nothing is saved; second
    // press with "warm": saved. Switching to taken "cold" asks again, but returning to "warm" no
    // longer asks.
    if (taken && m_replaceAsked != p.name) {
        m_replaceAsked = p.name;
        m_problem->setText(tr("已有名为“%1”的预设。再按一次“保存”即替换它。").arg(p.name));
        return;
    }
    QString path;
    // taken is passed on, so that the directory replaces an existing file only after the second
    // press.
    if (!m_directory.save(p, taken, &error, &path)) {
        m_problem->setText(tr("无法保存：%1").arg(error));
        return;
    }
    // Cleared before saved() so that problem() is empty for anyone handling the signal.
    m_problem->clear();
    emit saved(p.name, path);
    accept();
}

} // namespace dvs

#include "moc_presetsavedialog.cpp"
