// The parameter group: each row's "确定" sends what its box holds (Enter in
// the box does the same), each pump button switches its pump and reads what
// its next press will do, and a parameter frame fills the four boxes.
#pragma once

#include <QObject>

#include "device/protocol.h"
#include "device/readingstream.h"

namespace Ui {
class Widget;
}

namespace dvs {

class ModuleClient;

class SetPointController : public QObject
{
    Q_OBJECT

public:
    SetPointController(Ui::Widget *ui, ModuleClient *client, QObject *parent = nullptr);

    // Sends what the device's box shows when it is a whole number within
    // range; otherwise the box says why and nothing is sent.
    void send(Device device);
    void switchPump(Device device, bool on);
    void show(const ParameterSample &sample);

private:
    Ui::Widget *m_ui;
    ModuleClient *m_client;
};

} // namespace dvs
