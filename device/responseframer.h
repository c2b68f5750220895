// Cuts the byte stream from the module into response frames.
//
// Feed it with append() as bytes arrive, then call next() until it returns
// false: each call hands out the next complete frame, in order, and drops any
// bytes in front of it that cannot start a frame. Bytes that are not yet a
// whole frame stay buffered for the next append().
//
// Resynchronisation: when the six bytes at the front are not a valid response
// header, only the bytes up to the next AA 55 (or a last byte AA, which may be
// the start of one) are dropped, so a good frame behind stray bytes survives.
// Judging starts at six bytes; fewer are kept as they are.
//
// Bound: once next() has returned false, at most kResponseFrameMaxLength - 1
// bytes stay buffered (an incomplete frame, or under six unjudged bytes), so
// the buffer never holds more than one maximal frame plus one append.
#pragma once

#include <QByteArray>

namespace dvs {

class ResponseFramer
{
public:
    ResponseFramer();

    void append(const QByteArray &bytes);
    // The next complete frame (exactly L + 11 bytes, valid header) into
    // *frame; false when none is complete yet.
    bool next(QByteArray *frame);
    int buffered() const { return m_buffer.size() - m_head; }
    void clear();

private:
    int bytesBeforeNextStart(const char *data, int size) const;

    QByteArray m_buffer;
    int m_head = 0; // bytes at the front of m_buffer already handed out or dropped
};

} // namespace dvs
