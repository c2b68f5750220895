// The watch command: a status query every interval (or, listening, every
// status frame the module sends) to an output, until a count, a duration, a
// stop signal or the loss of the device. A missed poll is reported on
// standard error and watching goes on; listening, a module that sends no
// first frame within the time-out ends it.
#pragma once

#include "client/moduleclient.h"
#include "ctl/failure.h"
#include "ctl/options.h"
#include "device/readingstream.h"

#include <QObject>
#include <QTimer>

namespace ctl {

class LineWriter;
class LinkClient;

class Watcher : public QObject
{
    Q_OBJECT

public:
    using Format = QString (*)(const dvs::StatusSample &);

    // Writes `format` of each reading to `out`; the watcher owns neither.
    Watcher(LinkClient *client, const CtlOptions &options, LineWriter *out, Format format, QObject *parent = nullptr);

    void start();
    void stop(); // ends with 0, everything received so far written

signals:
    void finished(int exitStatus);

private:
    void take(const dvs::StatusSample &sample);
    void finish(const Failure &failure);

    dvs::ModuleClient *m_client;
    const CtlOptions &m_options;
    LineWriter *m_out;
    Format m_format;
    QTimer m_durationTimer;
    QTimer m_firstFrameTimer; // listening: how long the first status frame may take
    int m_taken = 0;
    bool m_finished = false;
};

} // namespace ctl
