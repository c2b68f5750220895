#pragma once

#include <QComboBox>

namespace dvs {

// The port list, which tells when it is about to drop down, so that the list
// can be refilled with the ports present at that moment.
class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortComboBox(QWidget *parent = nullptr);

    void showPopup() override;

signals:
    void popupAboutToShow();
};

} // namespace dvs
