// A capture played back as the module: "replay:FILE". The module's records
// reach the link at their recorded times (the clock starts with the host's
// first command when the capture starts with one); what the host sends is
// dropped. After the last record the module stays silent and the port open.
#pragma once

#include "device/memorytransport.h"

namespace dvs {

class CapturePlayer;

class ReplayTransport : public MemoryTransport
{
    Q_OBJECT

public:
    explicit ReplayTransport(QObject *parent = nullptr);

    bool open() override;
    void close() override;

    static constexpr const char *kScheme = "replay:";

signals:
    void finished(); // the last record from the module has been delivered

private:
    CapturePlayer *m_player = nullptr;
};

} // namespace dvs
