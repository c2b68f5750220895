/*
 * Builds test response frames by making a zero-filled frame of a given type and total length and
 * writing chosen 16-bit raw words into it at byte offsets. Status frames take
 * kStatusFrameMinLength plus any extra payload; parameter frames put the four set-points as
 * consecutive words from offset 7.
 */
#include "tests/support/frames.h"

namespace dvs::testing {

namespace {

constexpr int kPayloadStart = 7;

// Big-endian: 0x1234 at offset 7 puts 0x12 at 7 and 0x34 at 8.
void putWord(QByteArray *frame, int offset, quint16 word)
{
    (*frame)[offset] = char(word >> 8);
    (*frame)[offset + 1] = char(word & 0xFF);
}

QByteArray frameWithWords(quint8 type, int length, const Words &words)
{
    QByteArray frame = responseFrame(type, QByteArray(length - kPayloadStart, '\0'));
    for (const auto &w : words)
        putWord(&frame, w.first, w.second);
    return frame;
}

} // namespace

QByteArray statusFrame(const Words &words, int extraBytes)
{
    return frameWithWords(kStatusQuery, kStatusFrameMinLength + extraBytes, words);
}

QByteArray statusFrame(StatusField field, quint16 raw) { return statusFrame({{statusFieldOffset(field), raw}}); }

QByteArray statusFrameOfWord(quint16 raw)
{
    Words words;
    for (int i = 0; i < kStatusFieldCount; ++i)
        words.append({statusFieldOffset(StatusField(i)), raw});
    return statusFrame(words);
}

QByteArray parameterFrame(quint16 laser, quint16 probe, quint16 pulse, quint16 raman)
{
    return frameWithWords(
        kParameterQuery, kParameterFrameMinLength, {{7, laser}, {9, probe}, {11, pulse}, {13, raman}});
}

} // namespace dvs::testing
