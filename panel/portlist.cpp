/*
 * Keeps the port combo box's items in step with what exists: serial ports from a PortScan, paths
 * from extraPortPaths, network ports remembered in the settings, and capture files opened during
 * this run. While the port is closed, a timer starts a scan every two seconds; a result is applied
 * only if the timer still runs and the list is not dropped down. Dropping the list down, adding or
 * removing a port, or opening a capture rescans at once through scanNow. show rebuilds the items
 * only when names or tooltips differ, then restores the previous choice by its text.
 */
#include "panel/portlist.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QSerialPortInfo>

#include <algorithm>

#include "device/portaccess.h"
#include "device/replaytransport.h"
#include "device/tcptransport.h"
#include "device/transportfactory.h"
#include "panel/panelsettings.h"
#include "panel/portcombobox.h"
#include "panel/portscan.h"

namespace dvs {

namespace {

const int kRefreshIntervalMs = 2000;

struct Entry {
    QString name;
    QString toolTip;
    // Tooltips are compared too, so a device whose description changes under the same name gets
    // its tooltip rebuilt.
    bool operator==(const Entry &other) const { return name == other.name && toolTip == other.toolTip; }
};

// An empty field shows a dash, so every line of the tooltip keeps its label.
QString orDash(const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; }

QString toolTipFor(const QString &description, const QString &manufacturer, const QString &ids,
    const QString &serialNumber, const QString &location)
{
    return PortList::tr("描述：%1\n制造商：%2\nVID:PID：%3\n序列号：%4\n设备：%5")
        .arg(orDash(description), orDash(manufacturer), orDash(ids), orDash(serialNumber), location);
}

QString toolTipFor(const QSerialPortInfo &info)
{
    return toolTipFor(
        info.description(), info.manufacturer(), dvs::vidPid(info), info.serialNumber(), info.systemLocation());
}

// Matches by name only. A remembered network port that is also an extra path keeps the extra
// path's tooltip and appears once.
bool listed(const QList<Entry> &entries, const QString &name)
{
    return std::any_of(entries.begin(), entries.end(), [&name](const Entry &e) { return e.name == name; });
}

// A device path or a capture while it exists, a network port always: whether
// a server answers shows only when the port is opened.
QList<Entry> presentPorts(const QList<QSerialPortInfo> &systemPorts, const QStringList &captures)
{
    QList<Entry> entries;
    for (const QSerialPortInfo &info : systemPorts)
        entries.append({info.portName(), toolTipFor(info)});
    // The order of the loops is the list's order: system ports first, then extra paths, remembered
    // network ports, and captures.
    for (const QString &name : dvs::extraPortPaths()) {
        switch (dvs::portKind(name)) {
        case dvs::PortKind::Serial:
            if (QFileInfo::exists(name))
                entries.append({name,
                    toolTipFor(PortList::tr("DVS_EXTRA_PORTS 中的设备"), QString(), QString(), QString(), name)});
            break;
        case dvs::PortKind::Tcp:
            entries.append({name, PortList::tr("网络端口（串口服务器），来自 DVS_EXTRA_PORTS")});
            break;
        case dvs::PortKind::Replay:
            // The file's path is everything after the first colon; "replay:/data/run.cap" checks
            // "/data/run.cap".
            if (QFileInfo::exists(name.mid(name.indexOf(QLatin1Char(':')) + 1)))
                entries.append({name, PortList::tr("回放抓包文件，来自 DVS_EXTRA_PORTS")});
            break;
        }
    }
    for (const QString &name : settings::networkPorts()) {
        if (!listed(entries, name))
            entries.append({name, PortList::tr("网络端口（串口服务器），右键可移除")});
    }
    for (const QString &name : captures) {
        if (!listed(entries, name))
            entries.append({name, PortList::tr("回放抓包文件：%1").arg(name.mid(name.indexOf(QLatin1Char(':')) + 1))});
    }
    return entries;
}

QList<Entry> shownEntries(const QComboBox *box)
{
    QList<Entry> entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append({box->itemText(i), box->itemData(i, Qt::ToolTipRole).toString()});
    return entries;
}

} // namespace

PortList::PortList(PortComboBox *box, PortScan *scan, QObject *parent)
    : QObject(parent)
    , m_box(box)
    , m_scan(scan ? scan : new PortScan(this))
{
    m_timer.setInterval(kRefreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, m_scan, &PortScan::start);
    connect(m_scan, &PortScan::finished, this, [this] {
        // Never under the operator's open list, nor while the port is open.
        if (m_timer.isActive() && !m_box->view()->isVisible())
            show(m_scan->ports());
    });
    // PortComboBox emits this before showing the popup, so the synchronous refresh lands before
    // the list appears.
    connect(m_box, &PortComboBox::popupAboutToShow, this, &PortList::refresh);

    // Network ports are added and removed from the list's context menu.
    auto *add = new QAction(tr("添加网络端口…"), m_box);
    connect(add, &QAction::triggered, this, &PortList::addNetworkPort);
    m_removeAction = new QAction(m_box);
    // Removes whatever item is current when the action is triggered.
    connect(m_removeAction, &QAction::triggered, this, [this] { removeNetworkPort(m_box->currentText()); });
    auto *capture = new QAction(tr("打开回放文件…"), m_box);
    connect(capture, &QAction::triggered, this, &PortList::openCapture);
    m_box->addAction(add);
    m_box->addAction(m_removeAction);
    m_box->addAction(capture);
    m_box->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_box, &QComboBox::currentTextChanged, this, &PortList::updateRemoveAction);

    show(m_scan->ports());
    updateRemoveAction();
    m_timer.start();
}

void PortList::addNetworkPort()
{
    QInputDialog dialog(m_box->window());
    dialog.setWindowTitle(tr("添加网络端口"));
    dialog.setLabelText(tr("串口服务器的地址（例如 tcp://192.168.1.20:4001）："));
    dialog.setTextValue(QStringLiteral("tcp://"));
    // An address that does not parse reopens the dialog with the rejected text named in the label.
    // Cancel leaves everything unchanged.
    while (dialog.exec() == QDialog::Accepted) {
        const QString name = dialog.textValue().trimmed();
        QString host;
        quint16 port = 0;
        if (!dvs::parseTcpPortName(name, &host, &port)) {
            dialog.setLabelText(tr("“%1”不是 tcp://主机:端口 的形式，请重新输入：").arg(name));
            continue;
        }
        QStringList names = settings::networkPorts();
        // A duplicate is not stored twice, but it is still selected and reported as chosen.
        if (!names.contains(name)) {
            names.append(name);
            settings::setNetworkPorts(names);
        }
        // The rescan must come first: select finds only names that are already items.
        refresh();
        select(name);
        emit portChosen(name);
        return;
    }
}

void PortList::openCapture()
{
    const QString path = m_chooseCapture ? m_chooseCapture(m_box->window())
                                         : QFileDialog::getOpenFileName(m_box->window(), tr("打开回放文件"), QString(),
                                               tr("抓包文件 (*.cap);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // The capture's name is the scheme followed by the native path. It is kept only in m_captures
    // for this run, never in the settings.
    const QString name = QLatin1String(ReplayTransport::kScheme) + QDir::toNativeSeparators(path);
    if (!m_captures.contains(name))
        m_captures.append(name);
    refresh();
    select(name);
    emit portChosen(name);
}

void PortList::removeNetworkPort(const QString &name)
{
    QStringList names = settings::networkPorts();
    // A name that is not remembered, such as a network port from the extra paths, is left alone.
    if (names.removeAll(name) == 0)
        return;
    settings::setNetworkPorts(names);
    refresh();
    // After the rescan the removed item is gone, so the box's current item is reported and the
    // client follows it.
    emit portChosen(m_box->currentText());
}

void PortList::updateRemoveAction()
{
    const QString name = m_box->currentText();
    const bool remembered = settings::networkPorts().contains(name);
    m_removeAction->setText(remembered ? tr("移除网络端口 %1").arg(name) : tr("移除网络端口"));
    m_removeAction->setEnabled(remembered);
}

void PortList::setPortOpen(bool open)
{
    if (open)
        m_timer.stop();
    else
        m_timer.start();
}

// scanNow scans synchronously, unlike the timer's scans, which report back through finished.
void PortList::refresh() { show(PortScan::scanNow()); }

void PortList::show(const QList<QSerialPortInfo> &systemPorts)
{
    const QList<Entry> entries = presentPorts(systemPorts, m_captures);
    // Equal lists leave the box untouched, keeping the selection and avoiding a repaint.
    if (entries == shownEntries(m_box))
        return;
    const QString chosen = m_box->currentText();
    // The clear and the re-adds change the current text along the way; the blocker keeps those
    // changes from reaching currentTextChanged's listeners, including the restore below.
    const QSignalBlocker quiet(m_box);
    m_box->clear();
    for (const Entry &entry : entries) {
        m_box->addItem(entry.name);
        m_box->setItemData(m_box->count() - 1, entry.toolTip, Qt::ToolTipRole);
    }
    // If the previous name is gone, select returns false and the box keeps whichever item the
    // rebuild left current.
    select(chosen);
}

bool PortList::select(const QString &name)
{
    // findText matches exactly and case-sensitively by default, so a name must be given whole.
    const int index = m_box->findText(name);
    if (index < 0)
        return false;
    m_box->setCurrentIndex(index);
    return true;
}

} // namespace dvs

#include "moc_portlist.cpp"
