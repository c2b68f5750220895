#include "panel/portcombobox.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "device/replaytransport.h"
#include "device/tcptransport.h"

namespace dvs {

namespace {

// Characters the closed box makes room for, whatever the names (the form's
// width of the list): a long network or capture name must not widen the
// window nor move the buttons beside the list.
const int kShownCharacters = 5;

} // namespace

PortComboBox::PortComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kShownCharacters);
    // The whole name of the port shown in short.
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString &name) { setToolTip(name); });
}

void PortComboBox::showPopup()
{
    emit popupAboutToShow();
    // The drop-down list is as wide as its longest name, the closed box is not.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth());
    QComboBox::showPopup();
}

QString PortComboBox::shortName(const QString &portName)
{
    QString host;
    quint16 port = 0;
    if (parseTcpPortName(portName, &host, &port))
        return (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
            .arg(host)
            .arg(port);
    if (portName.startsWith(QLatin1String(ReplayTransport::kScheme)))
        return QFileInfo(portName.mid(int(qstrlen(ReplayTransport::kScheme)))).fileName();
    return portName;
}

QString PortComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const int width = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
    const QString name = shortName(currentText());
    if (fontMetrics().horizontalAdvance(name) <= width)
        return name;
    // A network port keeps its port number whole and the end of its host,
    // which tells the servers of one subnet apart.
    QString host;
    quint16 port = 0;
    if (parseTcpPortName(currentText(), &host, &port)) {
        const QString tail = name.mid(name.lastIndexOf(QLatin1Char(':')));
        return fontMetrics().elidedText(
                   name.left(name.size() - tail.size()), Qt::ElideLeft, width - fontMetrics().horizontalAdvance(tail)) +
            tail;
    }
    return fontMetrics().elidedText(name, Qt::ElideMiddle, width);
}

void PortComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = shownText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace dvs

#include "moc_portcombobox.cpp"
