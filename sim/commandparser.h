// Cuts the bytes that the host sends into command frames. It resynchronises
// on the sync bytes 55 AA, so stray bytes between frames are skipped, and it
// acts on no frame whose fixed bytes or checksum are wrong: those are counted.
#pragma once

#include "sim/command.h"

#include <QByteArray>
#include <QVector>

namespace sim {

class CommandParser
{
public:
    // Appends bytes and returns every frame completed by them, in line
    // order; a rejected frame comes back as a BadFrame, to be ignored.
    QVector<Command> feed(const QByteArray &bytes);

    int badFrames() const { return m_badFrames; }       // sync found, frame rejected
    int skippedBytes() const { return m_skippedBytes; } // bytes outside any frame
    int pendingBytes() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    int m_badFrames = 0;
    int m_skippedBytes = 0;
};

} // namespace sim
