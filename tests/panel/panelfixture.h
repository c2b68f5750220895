#pragma once

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>
#include <memory>
#include <type_traits>

#include "app/session.h"
#include "device/cmdserver.h"
#include "device/memorytransport.h"
#include "panel/apptheme.h"
#include "panel/portcombobox.h"
#include "panel/setpointspinbox.h"
#include "panel/widget.h"
#include "tests/support/memorymodule.h"
#include "tests/support/ptymodule.h"
#include "uikit/messagetext.h"

// The real window, built as the program builds it, with the module on the
// far side of the link, listed through the panel's extra-ports variable and
// chosen as an operator chooses it. The module plays in memory
// (PanelFixture), or on a pseudo-terminal where the serial device itself is
// under test (PtyPanelFixture: a device that vanishes, cannot be opened, is
// shared).
template<typename Module> class PanelOn
{
public:
    // The variable stays set for the window's life: the port list is refilled
    // from it. choosePath answers in place of the recorder's save dialog.
    explicit PanelOn(const QString &extraPorts = QString(), dvs::PathChooser choosePath = {})
    {
        start(extraPorts.isNull() ? module.devicePath() : extraPorts, std::move(choosePath));
    }
    // The module's device, then these paths.
    explicit PanelOn(const QStringList &alsoListed)
    {
        start((QStringList {module.devicePath()} + alsoListed).join(QDir::listSeparator()), {});
    }
    ~PanelOn()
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

    Module module;
    dvs::Session session;
    std::unique_ptr<Widget> window;

private:
    void start(const QString &extraPorts, dvs::PathChooser choosePath)
    {
        if constexpr (std::is_same_v<Module, MemoryModule>)
            session.link()->setTransport(module.takeTransport());
        qputenv("DVS_EXTRA_PORTS", extraPorts.toUtf8());
        dvs::PanelParts parts = session.panelParts();
        parts.choosePath = std::move(choosePath);
        dvs::applyPanelLook(); // the look main gives the window
        window = std::make_unique<Widget>(parts);
        window->show();
    }
};

// Runs the event loop until a precise timer of `ms`, started now, has run
// out. Timers that are due run in the order of their times, however late a
// loaded machine gets to them: every timer of the window that was due
// before then has run too (a coarse one, which runs out within 5 % of its
// interval, when started before this call with an interval up to ms / 1.05).
inline bool runTimersDueWithin(int ms)
{
    QObject mark;
    bool due = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, &mark, [&due] { due = true; });
    return QTest::qWaitFor([&due] { return due; }, ms + 30000);
}

using PanelFixture = PanelOn<MemoryModule>;
using PtyPanelFixture = PanelOn<PtyModule>;
