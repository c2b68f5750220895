#include "device/replaytransport.h"

#include <QTimer>

#include <memory>

#include "device/capturereader.h"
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
    if (path.isEmpty()) {
        failure.systemError = tr("没有给出文件");
        setOpenFailure(failure);
        return false;
    }
    auto reader = std::make_shared<CaptureReader>();
    if (!reader->open(path)) {
        failure.systemError = reader->error();
        setOpenFailure(failure);
        return false;
    }
    if (!MemoryTransport::open())
        return false;
    m_player =
        new CapturePlayer([reader](CaptureRecord *record) { return reader->next(record); }, moduleEnd(), 1.0, this);
    connect(m_player, &CapturePlayer::finished, this, [this, reader] {
        const QString error = reader->error();
        if (error.isEmpty()) {
            emit finished();
            return;
        }
        // A line past the start that does not read: the port is lost, saying
        // where, once the link has read what was played before it.
        QTimer::singleShot(0, this, [this, error] {
            if (!isOpen())
                return;
            close();
            emit lost(tr("回放文件读不下去：%1").arg(error));
        });
    });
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
