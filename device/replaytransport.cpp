#include "device/replaytransport.h"

#include <QFile>

#include "device/capture.h"
#include "device/captureplayer.h"

namespace dvs {

ReplayTransport::ReplayTransport(QObject *parent)
    : MemoryTransport(parent)
{ }

bool ReplayTransport::open()
{
    if (isOpen())
        return true;
    close(); // a player left from a loss
    PortOpenFailure failure;
    failure.kind = PortOpenFailure::BadCapture;
    const QString path = portName().mid(int(qstrlen(kScheme)));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        failure.systemError = path.isEmpty() ? tr("没有给出文件") : file.errorString();
        setOpenFailure(failure);
        return false;
    }
    QVector<CaptureRecord> records;
    QString error;
    if (!parseCapture(file.readAll(), &records, &error)) {
        failure.systemError = error;
        setOpenFailure(failure);
        return false;
    }
    if (!MemoryTransport::open())
        return false;
    m_player = new CapturePlayer(records, moduleEnd(), 1.0, this);
    connect(m_player, &CapturePlayer::finished, this, &ReplayTransport::finished);
    m_player->start();
    return true;
}

void ReplayTransport::close()
{
    // Later: close() may run inside the player's own finished().
    if (m_player) {
        m_player->stop();
        m_player->disconnect(this);
        m_player->deleteLater();
        m_player = nullptr;
    }
    MemoryTransport::close();
}

} // namespace dvs

#include "moc_replaytransport.cpp"
