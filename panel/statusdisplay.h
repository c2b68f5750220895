// Where the module's values show in the window: each reading's value label,
// and each device's set-point row.
#pragma once

#include "panel/setpointspinbox.h"
#include "panel/valuelabel.h"

#include "device/protocol.h"
#include "ui_widget.h"

#include <iterator>

#include <QVector>
#include <QWidget>

namespace dvs {

// The value label of each reading in a window built from the form, indexed
// by the reading's StatusField: the form marks each with its reading's key
// (dvs::kReadings) in the property "reading", so the readings are named in
// the reading table alone. A reading with no label has a null entry.
QVector<ValueLabel *> readingLabels(const QWidget *form);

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
