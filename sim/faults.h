// The faults of a real line and module that a panel must survive, and how
// they turn the frames of one answer into write units.
#pragma once

#include "sim/pacedwriter.h"

#include <QRandomGenerator>

namespace sim {

struct FaultOptions {
    bool garbage = false;       // a few random bytes before each answer
    bool split = false;         // each answer cut in two writes with a pause between
    bool doubled = false;       // each answer and an extra status frame in one write
    bool flood = false;         // status frames at line rate, from the first command on
    bool unknownType = false;   // a frame of a type the host does not know before each answer
    bool silent = false;        // commands are read and acted on, never answered
    int vanishAfterSeconds = 0; // > 0: the module's end closes after this long
};

class FrameShaper
{
public:
    static constexpr quint8 kUnknownType = 0x5A;
    static constexpr int kSplitPauseMs = 50; // longer than a host's read turn
    static constexpr int kMaxGarbage = 12;

    explicit FrameShaper(const FaultOptions &faults, quint32 seed = 1);

    // The units that carry these frames (sent together) with the faults applied.
    QVector<WriteUnit> shape(const QVector<QByteArray> &frames);

    static QByteArray unknownFrame();

private:
    QByteArray garbage();

    FaultOptions m_faults;
    QRandomGenerator m_random;
};

} // namespace sim
