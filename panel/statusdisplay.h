#ifndef DVS_PANEL_STATUSDISPLAY_H
#define DVS_PANEL_STATUSDISPLAY_H

#include <QLabel>
#include <QSpinBox>

#include "device/protocol.h"
#include "ui_widget.h"

// Where each decoded value of the module goes in the window.
namespace panel {

struct StatusDisplay {
    dvs::StatusField field;
    QLabel *Ui::Widget::*label;
    const char *format;     // "%1" takes the number with QString::arg(double) defaults
    const char *debugLabel; // written to the debug channel after the label, or null
};

// In the order in which a status frame updates the labels.
inline constexpr StatusDisplay kStatusDisplays[] = {
    {dvs::StatusField::GratingTemperature, &Ui::Widget::label_240, "%1 ℃", nullptr},
    {dvs::StatusField::RamanPower, &Ui::Widget::label_196, "%1 dbm", nullptr},
    {dvs::StatusField::PulseEdfaPower, &Ui::Widget::label_102, "%1 dbm", nullptr},
    {dvs::StatusField::ProbeEdfaPower, &Ui::Widget::label_32, "%1 dbm", nullptr},
    {dvs::StatusField::LaserPower, &Ui::Widget::label_8, "%1 dbm", nullptr},
    {dvs::StatusField::LaserCurrent, &Ui::Widget::label_2, "%1 ma", nullptr},
    {dvs::StatusField::PulseEdfaCurrent, &Ui::Widget::label_28, "%1 ma", nullptr},
    {dvs::StatusField::RamanCurrent, &Ui::Widget::label_30, "%1 ma", nullptr},
    {dvs::StatusField::ProbeEdfaCurrent, &Ui::Widget::label_26, "%1 ma", "探测edfa电流"},
    {dvs::StatusField::LaserTemperature, &Ui::Widget::label_4, "%1 ℃", nullptr},
    {dvs::StatusField::PulseEdfaTemperature, &Ui::Widget::label_74, "%1 ℃", "脉冲edfa温度"},
    {dvs::StatusField::RamanTemperature, &Ui::Widget::label_132, "%1 ℃", nullptr},
    {dvs::StatusField::ProbeEdfaTemperature, &Ui::Widget::label_10, "%1 ℃", nullptr},
    {dvs::StatusField::LaserCoolerCurrent, &Ui::Widget::label_6, "%1 ma", nullptr},
    {dvs::StatusField::PulseEdfaCoolerCurrent, &Ui::Widget::label_76, "%1 ma", nullptr},
    {dvs::StatusField::RamanCoolerCurrent, &Ui::Widget::label_134, "%1 ma", nullptr},
    {dvs::StatusField::ProbeEdfaCoolerCurrent, &Ui::Widget::label_12, "%1 ma", nullptr},
    {dvs::StatusField::GratingCoolerCurrent, &Ui::Widget::label_242, "%1 ma", nullptr},
    {dvs::StatusField::ModuleTemperature, &Ui::Widget::label_204, "%1 ℃", nullptr},
};

// The spin box that shows each device's current set-point.
struct SetPointDisplay {
    dvs::Device device;
    QSpinBox *Ui::Widget::*spinBox;
};

inline constexpr SetPointDisplay kSetPointDisplays[] = {
    {dvs::Device::Laser, &Ui::Widget::spinBox},
    {dvs::Device::ProbeEdfa, &Ui::Widget::spinBox_2},
    {dvs::Device::PulseEdfa, &Ui::Widget::spinBox_4},
    {dvs::Device::Raman, &Ui::Widget::spinBox_3},
};

} // namespace panel

#endif // DVS_PANEL_STATUSDISPLAY_H
