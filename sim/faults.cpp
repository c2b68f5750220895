/*
 * Turns the frames of one answer into write units with the chosen faults applied, always in the
 * same order: random garbage, then an unknown-type frame, then the answer either whole or cut in
 * two. Each unit lists the response types of the frames that end in it, and the cut unit also
 * carries a pause. Random choices come from a generator seeded at construction, so the same seed
 * and the same calls give the same bytes.
 */
#include "sim/faults.h"

#include "device/protocol.h"

namespace sim {

FrameShaper::FrameShaper(const FaultOptions &faults, quint32 seed)
    : m_faults(faults)
    , m_random(seed)
{ }

QByteArray FrameShaper::garbage()
{
    // Between 1 and kMaxGarbage random bytes.
    QByteArray bytes(1 + m_random.bounded(kMaxGarbage), '\0');
    for (char &b : bytes)
        b = char(m_random.bounded(256));
    return bytes;
}

QByteArray FrameShaper::unknownFrame()
{
    return dvs::responseFrame(kUnknownType, QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07", 8));
}

QVector<WriteUnit> FrameShaper::shape(const QVector<QByteArray> &frames)
{
    QVector<WriteUnit> units;
    if (frames.isEmpty())
        return units;
    if (m_faults.garbage)
        units.append({garbage(), 0, {}});
    if (m_faults.unknownType)
        units.append({unknownFrame(), 0, {kUnknownType}});

    WriteUnit whole;
    for (const QByteArray &f : frames) {
        whole.bytes += f;
        whole.framesEnding.append(quint8(dvs::responseType(f)));
    }
    if (!m_faults.split) {
        units.append(whole);
        return units;
    }
    // Cut inside the first frame; every frame ends in the second part.
    const int cut = 1 + m_random.bounded(frames.first().size() - 1);
    units.append({whole.bytes.left(cut), 0, {}});
    units.append({whole.bytes.mid(cut), kSplitPauseMs, whole.framesEnding});
    return units;
}

} // namespace sim
