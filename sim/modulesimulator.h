// The module on a serial line: reads command frames from the line, acts on
// them, and answers queries through the paced writer, with the chosen faults.
#pragma once

#include "sim/commandparser.h"
#include "sim/faults.h"
#include "sim/modulestate.h"

#include <QObject>

#include <functional>

class QIODevice;

namespace sim {

class ModuleSimulator : public QObject
{
    Q_OBJECT

public:
    // Milliseconds from any origin; readings follow it.
    using Clock = std::function<qint64()>;

    // The line must be open; the simulator does not own it.
    ModuleSimulator(QIODevice *line, const FaultOptions &faults, quint32 seed = 1, Clock clock = Clock(),
        QObject *parent = nullptr);

    const ModuleState &state() const { return m_state; }
    // Readings moved over time, counted from the simulator's start.
    void setRamps(const QVector<Ramp> &ramps) { m_state.setRamps(ramps); }
    void setDriveResponse(const DriveResponse &response) { m_state.setDriveResponse(response); }
    const CommandParser &parser() const { return m_parser; }
    const PacedWriter &writer() const { return m_writer; }
    int commandsReceived() const { return m_commands; }
    // "sent 12 status frames, 1 parameter frames; received 15 commands, 0 bad frames, 0 stray bytes"
    QString summary() const;

signals:
    void commandLine(const QString &line); // one per command received
    void notice(const QString &line);      // bad frames, flood start, vanishing
    void vanished();

private:
    void readCommands();
    void answer(const Command &c);
    void send(const QVector<QByteArray> &frames);
    void vanish();
    qint64 now() const { return m_clock(); }

    QIODevice *m_line;
    FaultOptions m_faults;
    Clock m_clock;
    CommandParser m_parser;
    ModuleState m_state;
    FrameShaper m_shaper;
    PacedWriter m_writer;
    int m_commands = 0;
    bool m_flooding = false;
};

} // namespace sim
