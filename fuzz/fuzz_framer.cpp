// Arbitrary bytes, in arbitrary chunks, through the response framer and the
// payload decoders. The first input byte picks the chunk sizes; the rest is
// the byte stream from the module. Checked on every step:
//  - every frame has a valid header and is exactly L + 11 bytes long,
//  - frames come out of the stream in order and do not overlap,
//  - the buffer never holds more than one maximal frame plus one chunk, and
//    under one maximal frame once drained,
//  - the decoders accept a frame exactly when it is long enough for them, and
//    read nothing past its end (the frame's copy ends where its bytes end).
#include "device/protocol.h"
#include "device/responseframer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Chunk sizes from 1 to `largest`, from a small generator seeded by the input.
class ChunkSizes
{
public:
    explicit ChunkSizes(uint8_t seed)
        : m_state(seed * 2654435761u + 1)
        , m_largest(seed * 3u % 300 + 1)
    { }
    int next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return int(m_state % m_largest) + 1;
    }

private:
    uint32_t m_state;
    uint32_t m_largest;
};

void checkDecoders(const QByteArray &frame)
{
    const std::vector<char> exact(frame.constBegin(), frame.constEnd());
    const QByteArray view = QByteArray::fromRawData(exact.data(), int(exact.size()));
    dvs::StatusReadings readings {};
    require(dvs::decodeStatus(view, &readings) == (view.size() >= dvs::kStatusFrameMinLength));
    dvs::SetPoints setPoints {};
    require(dvs::decodeParameters(view, &setPoints) == (view.size() >= dvs::kParameterFrameMinLength));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    ChunkSizes chunks(data[0]);
    const char *stream = reinterpret_cast<const char *>(data + 1);
    const int streamSize = int(size - 1);

    dvs::ResponseFramer framer;
    int fed = 0;
    int frameEnd = 0; // end of the last frame in the stream
    QByteArray frame;
    while (fed < streamSize) {
        const int chunk = std::min(chunks.next(), streamSize - fed);
        framer.append(QByteArray(stream + fed, chunk));
        fed += chunk;
        require(framer.buffered() <= dvs::kResponseFrameMaxLength - 1 + chunk);
        while (framer.next(&frame)) {
            require(dvs::isValidResponseHeader(frame));
            require(frame.size() == dvs::responseFrameLength(frame));
            // The frame is bytes of the stream behind the previous frame and
            // within what was fed; being buffered, it ends at most at `fed`.
            const void *found =
                memmem(stream + frameEnd, size_t(fed - frameEnd), frame.constData(), size_t(frame.size()));
            require(found != nullptr);
            frameEnd = int(static_cast<const char *>(found) - stream) + frame.size();
            checkDecoders(frame);
        }
        require(framer.buffered() <= dvs::kResponseFrameMaxLength - 1);
        require(framer.buffered() <= fed - frameEnd);
    }
    return 0;
}
