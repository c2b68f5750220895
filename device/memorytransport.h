// The link's transport as a pair of connected in-process devices: what the
// host writes is readable at the module's end and the reverse, each arrival
// announced by readyRead from the event loop, as a real device does. Tests
// above the transport play the module on moduleEnd() without a
// pseudo-terminal; a played-back capture writes the module's side into it.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>

#include "device/transport.h"

namespace dvs {

// One end of the pair. Bytes written reach the peer whether it is open or
// not (as with a pseudo-terminal, they wait until it reads them).
class MemoryEnd : public QIODevice
{
    Q_OBJECT

public:
    explicit MemoryEnd(QObject *parent = nullptr);
    void setPeer(MemoryEnd *peer) { m_peer = peer; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    void discardIncoming() { m_incoming.clear(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void receive(const char *data, qint64 size);

    MemoryEnd *m_peer = nullptr;
    QByteArray m_incoming;
    bool m_notifyPending = false;
};

class MemoryTransport : public Transport
{
    Q_OBJECT

public:
    explicit MemoryTransport(QObject *parent = nullptr);

    void setPortName(const QString &name) override { m_name = name; }
    bool open() override;
    void close() override;
    QIODevice *device() const override { return m_host; }
    PortOpenFailure openFailure() const override { return m_failure; }

    // The module's side, always open: write what the module sends, read what
    // the host sent.
    QIODevice *moduleEnd() const { return m_module; }
    // Every later open() fails with this reason, until acceptOpen().
    void refuseOpen(const PortOpenFailure &failure) { m_refusal = failure; }
    void acceptOpen() { m_refusal.reset(); }
    // The module goes away: the host's end closes and lost() is emitted, once,
    // from the event loop.
    void hangUp(const QString &reason);

protected:
    QString portName() const { return m_name; }
    // What a failed open() reports.
    void setOpenFailure(const PortOpenFailure &failure) { m_failure = failure; }

private:
    MemoryEnd *m_host;
    MemoryEnd *m_module;
    QString m_name;
    PortOpenFailure m_failure;
    std::optional<PortOpenFailure> m_refusal;
};

} // namespace dvs
