#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>
#include <memory>

#include "panel/widget.h"
#include "tests/support/ptymodule.h"

// The real window with a module on the far side of a pseudo-terminal, reached
// through the panel's extra-ports variable as an operator would reach it.
class PanelFixture
{
public:
    explicit PanelFixture(const QString &extraPorts = QString())
    {
        qputenv("DVS_EXTRA_PORTS", (extraPorts.isNull() ? module.devicePath() : extraPorts).toUtf8());
        window = std::make_unique<Widget>();
        qunsetenv("DVS_EXTRA_PORTS");
        window->show();
    }

    template<typename T = QWidget> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromUtf8(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }

    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
    QSpinBox *spinBox(const char *name) const { return child<QSpinBox>(name); }
    QComboBox *comboBox() const { return child<QComboBox>("comboBox"); }
    QTextEdit *log() const { return child<QTextEdit>("textEdit"); }

    // Picks the last entry of the port list (the extra port) and presses "打开串口".
    void pressOpen()
    {
        comboBox()->setCurrentIndex(comboBox()->count() - 1);
        QTest::mouseClick(button("pushButton"), Qt::LeftButton);
    }

    bool openPort()
    {
        pressOpen();
        return button("pushButton")->isChecked();
    }

    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    PtyModule module;
    std::unique_ptr<Widget> window;
};

