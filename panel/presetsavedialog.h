// Saves the module's set-points and the pumps as the window shows them as a
// preset of the user's: a name, a description and a ramp rate for its
// set-points, the steps shown before they are saved. A name already taken
// is replaced only when "保存" is pressed a second time for it.
#pragma once

#include <QDialog>

#include <array>

#include "device/protocol.h"
#include "presets/presetdirectory.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace dvs {

class PresetSaveDialog : public QDialog
{
    Q_OBJECT

public:
    PresetSaveDialog(const SetPoints &setPoints, const std::array<bool, kDeviceCount> &pumpsOn,
        const PresetDirectory &directory, QWidget *parent = nullptr);

    // The preset as the fields make it now.
    Preset preset() const;
    // What stands in the way of saving, as last said; empty when nothing.
    QString problem() const;

    // Checks and saves; on success emits saved() and closes.
    void save();

signals:
    void saved(const QString &name, const QString &path);

private:
    void showSteps();

    SetPoints m_setPoints;
    std::array<bool, kDeviceCount> m_pumpsOn;
    PresetDirectory m_directory;
    QLineEdit *m_name;
    QLineEdit *m_description;
    QSpinBox *m_rate;
    QLabel *m_steps;
    QLabel *m_problem;
    QString m_replaceAsked; // the taken name for which "保存" was pressed once
};

} // namespace dvs
