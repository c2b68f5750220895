#include "panel/portlist.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QSerialPortInfo>

#include "device/portaccess.h"
#include "panel/portcombobox.h"

namespace dvs {

namespace {

const int kRefreshIntervalMs = 2000;

struct Entry {
    QString name;
    QString toolTip;
    bool operator==(const Entry &other) const { return name == other.name && toolTip == other.toolTip; }
};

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

QList<Entry> presentPorts()
{
    QList<Entry> entries;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        entries.append({info.portName(), toolTipFor(info)});
    for (const QString &path : dvs::extraPortPaths()) {
        if (QFileInfo::exists(path))
            entries.append(
                {path, toolTipFor(PortList::tr("DVS_EXTRA_PORTS 中的设备"), QString(), QString(), QString(), path)});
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

PortList::PortList(PortComboBox *box, QObject *parent)
    : QObject(parent)
    , m_box(box)
{
    m_timer.setInterval(kRefreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_box->view()->isVisible()) // never under the operator's open list
            refresh();
    });
    connect(m_box, &PortComboBox::popupAboutToShow, this, &PortList::refresh);
    refresh();
    m_timer.start();
}

void PortList::setPortOpen(bool open)
{
    if (open)
        m_timer.stop();
    else
        m_timer.start();
}

void PortList::refresh()
{
    const QList<Entry> entries = presentPorts();
    if (entries == shownEntries(m_box))
        return;
    const QString chosen = m_box->currentText();
    const QSignalBlocker quiet(m_box);
    m_box->clear();
    for (const Entry &entry : entries) {
        m_box->addItem(entry.name);
        m_box->setItemData(m_box->count() - 1, entry.toolTip, Qt::ToolTipRole);
    }
    select(chosen);
}

bool PortList::select(const QString &name)
{
    const int index = m_box->findText(name);
    if (index < 0)
        return false;
    m_box->setCurrentIndex(index);
    return true;
}

} // namespace dvs
