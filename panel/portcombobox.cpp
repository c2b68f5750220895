#include "panel/portcombobox.h"

namespace dvs {

PortComboBox::PortComboBox(QWidget *parent)
    : QComboBox(parent)
{ }

void PortComboBox::showPopup()
{
    emit popupAboutToShow();
    QComboBox::showPopup();
}

} // namespace dvs

#include "moc_portcombobox.cpp"
