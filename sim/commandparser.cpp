#include "sim/commandparser.h"

namespace sim {

namespace {

const QByteArray kSync("\x55\xAA", 2);

} // namespace

QVector<Command> CommandParser::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    QVector<Command> commands;
    for (;;) {
        int start = m_buffer.indexOf(kSync);
        if (start < 0) // keep a last 0x55: it may be the first half of a sync
            start = m_buffer.endsWith('\x55') ? m_buffer.size() - 1 : m_buffer.size();
        m_skippedBytes += start;
        m_buffer.remove(0, start);
        if (m_buffer.size() < dvs::kCommandFrameLength)
            return commands;
        const QByteArray frame = m_buffer.left(dvs::kCommandFrameLength);
        quint8 code = 0;
        quint16 value = 0;
        if (dvs::parseCommandFrame(frame, &code, &value)) {
            commands.append(interpretCommand(code, value));
            m_buffer.remove(0, dvs::kCommandFrameLength);
        } else {
            // Drop only the sync: a good frame may start inside the bad one.
            ++m_badFrames;
            commands.append(Command {CommandKind::BadFrame, dvs::Device::Laser, 0, 0});
            m_buffer.remove(0, kSync.size());
        }
    }
}

} // namespace sim
