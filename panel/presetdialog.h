// The presets the operator can apply: the user's and the system's, listed
// by name, the chosen one shown with its description and steps (a file that
// does not read, with why). "应用…" asks for the chosen one to be applied,
// "保存当前设置…" for the module's state to be saved as a new one.
#pragma once

#include <QDialog>

#include "presets/presetdirectory.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace dvs {

class PresetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PresetDialog(const PresetDirectory &directory, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    // Reads the folders again; `select` is chosen when listed.
    void reload(const QString &select = QString());
    // Whether applying and saving are offered (they need an open port).
    void setModuleReady(bool ready);

signals:
    void applyRequested(const dvs::Preset &preset);
    void saveRequested();

private:
    void showChosen();

    PresetDirectory m_directory;
    QListWidget *m_list;
    QLabel *m_details;
    QPushButton *m_apply;
    QPushButton *m_save;
    bool m_ready = false;
    bool m_chosenReads = false;
    Preset m_chosen;
};

} // namespace dvs
