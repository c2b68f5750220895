#pragma once

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>
#include <memory>

#include "app/session.h"
#include "panel/portcombobox.h"
#include "panel/setpointspinbox.h"
#include "panel/widget.h"
#include "tests/support/ptymodule.h"
#include "uikit/messagetext.h"

// The real window, built as the program builds it, with a module on the far
// side of a pseudo-terminal, reached through the panel's extra-ports
// variable as an operator would reach it.
class PanelFixture
{
public:
    // The variable stays set for the window's life: the port list is refilled
    // from it. choosePath answers in place of the recorder's save dialog.
    explicit PanelFixture(const QString &extraPorts = QString(), dvs::PathChooser choosePath = {})
    {
        start(extraPorts.isNull() ? module.devicePath() : extraPorts, std::move(choosePath));
    }
    // The module's device, then these paths.
    explicit PanelFixture(const QStringList &alsoListed)
    {
        start((QStringList {module.devicePath()} + alsoListed).join(QDir::listSeparator()), {});
    }
    ~PanelFixture()
    {
        window.reset();
        qunsetenv("DVS_EXTRA_PORTS");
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
    dvs::SetPointSpinBox *spinBox(const char *name) const { return child<dvs::SetPointSpinBox>(name); }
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

    // The non-modal box in which the panel tells what happened to its port; null before the first message.
    QMessageBox *notice() const { return window->findChild<QMessageBox *>(QStringLiteral("portNotice")); }
    QString noticeText() const
    {
        return notice() && notice()->isVisible() ? dvs::plainMessage(notice()->text()) : QString();
    }

    PtyModule module;
    dvs::Session session;
    std::unique_ptr<Widget> window;

private:
    void start(const QString &extraPorts, dvs::PathChooser choosePath)
    {
        qputenv("DVS_EXTRA_PORTS", extraPorts.toUtf8());
        dvs::PanelParts parts = session.panelParts();
        parts.choosePath = std::move(choosePath);
        window = std::make_unique<Widget>(parts);
        window->show();
    }
};
