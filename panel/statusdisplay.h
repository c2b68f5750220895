#pragma once

#include "panel/setpointspinbox.h"
#include "panel/valuelabel.h"

#include "device/protocol.h"
#include "ui_widget.h"

#include <iterator>

// Where each decoded value of the module goes in the window.
namespace dvs {

struct StatusDisplay {
    dvs::StatusField field;
    ValueLabel *Ui::Widget::*label;
    const char *debugLabel; // written to the debug channel with the number, or null
};

// In the order in which a status frame updates the labels; the number's
// format and unit come from the reading table.
inline constexpr StatusDisplay kStatusDisplays[] = {
    {dvs::StatusField::GratingTemperature, &Ui::Widget::label_240, nullptr},
    {dvs::StatusField::RamanPower, &Ui::Widget::label_196, nullptr},
    {dvs::StatusField::PulseEdfaPower, &Ui::Widget::label_102, nullptr},
    {dvs::StatusField::ProbeEdfaPower, &Ui::Widget::label_32, nullptr},
    {dvs::StatusField::LaserPower, &Ui::Widget::label_8, nullptr},
    {dvs::StatusField::LaserCurrent, &Ui::Widget::label_2, nullptr},
    {dvs::StatusField::PulseEdfaCurrent, &Ui::Widget::label_28, nullptr},
    {dvs::StatusField::RamanCurrent, &Ui::Widget::label_30, nullptr},
    {dvs::StatusField::ProbeEdfaCurrent, &Ui::Widget::label_26, "探测edfa电流"},
    {dvs::StatusField::LaserTemperature, &Ui::Widget::label_4, nullptr},
    {dvs::StatusField::PulseEdfaTemperature, &Ui::Widget::label_74, "脉冲edfa温度"},
    {dvs::StatusField::RamanTemperature, &Ui::Widget::label_132, nullptr},
    {dvs::StatusField::ProbeEdfaTemperature, &Ui::Widget::label_10, nullptr},
    {dvs::StatusField::LaserCoolerCurrent, &Ui::Widget::label_6, nullptr},
    {dvs::StatusField::PulseEdfaCoolerCurrent, &Ui::Widget::label_76, nullptr},
    {dvs::StatusField::RamanCoolerCurrent, &Ui::Widget::label_134, nullptr},
    {dvs::StatusField::ProbeEdfaCoolerCurrent, &Ui::Widget::label_12, nullptr},
    {dvs::StatusField::GratingCoolerCurrent, &Ui::Widget::label_242, nullptr},
    {dvs::StatusField::ModuleTemperature, &Ui::Widget::label_204, nullptr},
};

// The spin box that shows each device's current set-point, the "确定"
// button that sends what it holds, and the button that switches its pump.
struct SetPointDisplay {
    dvs::Device device;
    SetPointSpinBox *Ui::Widget::*spinBox;
    QPushButton *Ui::Widget::*setButton;
    QPushButton *Ui::Widget::*pumpButton;
};

inline constexpr SetPointDisplay kSetPointDisplays[] = {
    {dvs::Device::Laser, &Ui::Widget::spinBox, &Ui::Widget::pushButton_5, &Ui::Widget::pushButton_7},
    {dvs::Device::ProbeEdfa, &Ui::Widget::spinBox_2, &Ui::Widget::pushButton_6, &Ui::Widget::pushButton_8},
    {dvs::Device::PulseEdfa, &Ui::Widget::spinBox_4, &Ui::Widget::pushButton_11, &Ui::Widget::pushButton_12},
    {dvs::Device::Raman, &Ui::Widget::spinBox_3, &Ui::Widget::pushButton_9, &Ui::Widget::pushButton_10},
};
// Indexed by the device.
static_assert(
    [] {
        for (size_t i = 0; i < std::size(kSetPointDisplays); ++i) {
            if (size_t(kSetPointDisplays[i].device) != i)
                return false;
        }
        return true;
    }(),
    "kSetPointDisplays is in the order of dvs::Device");

} // namespace dvs
