#pragma once

#include <QComboBox>

namespace dvs {

// The port list, which tells when it is about to drop down, so that the list
// can be refilled with the ports present at that moment. Closed, it shows a
// port by its short name (host:port for a network port, the file's name for
// a capture), elided in the middle, and keeps the form's width however long
// a name is; dropped down, it lists the names whole.
class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    // "192.168.1.20:4001" for "tcp://192.168.1.20:4001", "run.cap" for
    // "replay:/data/run.cap", a device's name as it is.
    static QString shortName(const QString &portName);
    // The text the closed box shows, at its width.
    QString shownText() const;

signals:
    void popupAboutToShow();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dvs
