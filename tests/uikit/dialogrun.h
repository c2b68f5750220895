#pragma once

#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>

// Runs the dialog modally and performs the action once the dialog is up and
// active, as a user would. Should the action not end the run, a watchdog ends
// it with -1 so that a fault fails the test instead of hanging it.
inline int runModal(QDialog &dialog, const std::function<void()> &action)
{
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        if (QTest::qWaitForWindowActive(&dialog))
            action();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
    watchdog.start(20000);
    return dialog.exec();
}

// Clicks the named push button of the dialog with the mouse.
inline void clickButton(QDialog &dialog, const char *name)
{
    auto *button = dialog.findChild<QAbstractButton *>(name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}
