// Which transport a port name stands for. One string names a port
// everywhere (the panel's list, dvs-ctl -p, the settings): "tcp://HOST:PORT"
// a serial device server, "replay:FILE" a capture played back as the module,
// anything else a serial port.
#pragma once

#include <QString>

class QObject;

namespace dvs {

class Transport;

enum class PortKind { Serial, Tcp, Replay };

PortKind portKind(const QString &portName);
// A new, closed transport of the kind the name asks for, with the name set.
Transport *createTransport(const QString &portName, QObject *parent = nullptr);
// Whether the transport is of the kind the name asks for.
bool transportFits(const Transport *transport, const QString &portName);

} // namespace dvs
