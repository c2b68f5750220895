/*
 * Plays the module on a line: readyRead hands the line's bytes to the parser, and each decoded
 * command is reported, applied to the module state and answered. Answers pass through the shaper
 * into the paced writer. Once flooding has begun, the writer's idle signal queues another status
 * frame each time its queue runs empty, which keeps the line full until vanish clears the flag.
 */
#include "sim/modulesimulator.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QTimer>

#include <memory>

namespace sim {

namespace {

// The timer is shared so that every copy of the returned clock reads the same timer, which starts
// here; times therefore count from the simulator's construction.
ModuleSimulator::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

ModuleSimulator::ModuleSimulator(
    QIODevice *line, const FaultOptions &faults, quint32 seed, Clock clock, QObject *parent)
    : QObject(parent)
    , m_line(line)
    , m_faults(faults)
    , m_clock(clock ? std::move(clock) : steadyClock())
    , m_state(seed)
    , m_shaper(faults, seed)
    , m_writer(line, this)
{
    connect(line, &QIODevice::readyRead, this, &ModuleSimulator::readCommands);
    connect(&m_writer, &PacedWriter::idle, this, [this] {
        if (m_flooding)
            send({m_state.statusFrame(now())});
    });
    if (faults.vanishAfterSeconds > 0)
        QTimer::singleShot(faults.vanishAfterSeconds * 1000, this, &ModuleSimulator::vanish);
}

void ModuleSimulator::readCommands()
{
    // Taken before the feed, so each bad frame in this batch is numbered on from the count so far.
    int bad = m_parser.badFrames();
    const QVector<Command> commands = m_parser.feed(m_line->readAll());
    for (const Command &c : commands) {
        if (c.kind == CommandKind::BadFrame) {
            emit notice(QStringLiteral("bad frame ignored (%1 so far)").arg(++bad));
            continue;
        }
        ++m_commands;
        emit commandLine(describe(c));
        // Applied before answering, so a query that follows a change in the same batch already
        // sees it.
        m_state.apply(c, now());
        answer(c);
    }
}

void ModuleSimulator::answer(const Command &c)
{
    if (m_faults.silent)
        return;
    // Only vanish clears this flag, so flooding lasts from the first command that is let through
    // to an answer.
    if (m_faults.flood && !m_flooding) {
        m_flooding = true;
        emit notice(QStringLiteral("flooding status frames at line rate"));
    }
    QVector<QByteArray> frames;
    if (c.kind == CommandKind::QueryStatus)
        frames.append(m_state.statusFrame(now()));
    else if (c.kind == CommandKind::QueryParameters)
        frames.append(m_state.parameterFrame());
    // The extra status frame follows only a real reply; commands that get no reply get no extra
    // frame.
    if (!frames.isEmpty() && m_faults.doubled)
        frames.append(m_state.statusFrame(now()));
    send(frames);
    if (m_flooding && m_writer.isIdle()) // the writer asks for more once it runs
        send({m_state.statusFrame(now())});
}

void ModuleSimulator::send(const QVector<QByteArray> &frames)
{
    for (const WriteUnit &unit : m_shaper.shape(frames))
        m_writer.enqueue(unit);
}

void ModuleSimulator::vanish()
{
    emit notice(QStringLiteral("vanishing: closing the line"));
    // Cleared first so the writer's idle signal queues nothing more; writeDue also stops once the
    // line is closed.
    m_flooding = false;
    m_line->close();
    emit vanished();
}

QString ModuleSimulator::summary() const
{
    // Frames are counted by response type only once their last byte has been written, so frames
    // still queued are left out.
    return QStringLiteral(
        "sent %1 status frames, %2 parameter frames; received %3 commands, %4 bad frames, %5 stray bytes")
        .arg(m_writer.framesWritten(dvs::kStatusQuery))
        .arg(m_writer.framesWritten(dvs::kParameterQuery))
        .arg(m_commands)
        .arg(m_parser.badFrames())
        .arg(m_parser.skippedBytes());
}

} // namespace sim

#include "moc_modulesimulator.cpp"
