#include "panel/setpointcontroller.h"

#include "client/moduleclient.h"
#include "panel/statusdisplay.h"

namespace dvs {

SetPointController::SetPointController(Ui::Widget *ui, ModuleClient *client, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_client(client)
{
    // Enter in a set-point box is a press of its row's "确定" (none while it is disabled).
    for (const SetPointDisplay &display : kSetPointDisplays)
        connect(m_ui->*display.spinBox, &SetPointSpinBox::submitted, m_ui->*display.setButton, &QPushButton::click);
}

void SetPointController::send(Device device)
{
    SetPointSpinBox *box = m_ui->*kSetPointDisplays[size_t(device)].spinBox;
    quint16 value = 0;
    if (box->takeValue(&value))
        m_client->setCurrent(device, value, false);
}

// The button's text changes before the command goes out.
void SetPointController::switchPump(Device device, bool on)
{
    (m_ui->*kSetPointDisplays[size_t(device)].pumpButton)->setText(on ? tr("关泵") : tr("开泵"));
    m_client->switchPump(device, on);
}

// Parameter frames come only when asked for: shown at once.
void SetPointController::show(const ParameterSample &sample)
{
    for (const SetPointDisplay &display : kSetPointDisplays)
        (m_ui->*display.spinBox)->setValue(sample.setPoints[size_t(display.device)]);
}

} // namespace dvs

#include "moc_setpointcontroller.cpp"
