#include "device/responseframer.h"

#include "device/protocol.h"

#include <cstring>

namespace dvs {

ResponseFramer::ResponseFramer()
{
    // Reserved capacity survives truncation, so steady reception does not allocate.
    m_buffer.reserve(2 * kResponseFrameMaxLength);
}

void ResponseFramer::append(const QByteArray &bytes)
{
    if (m_head > 0) {
        m_buffer.remove(0, m_head);
        m_head = 0;
    }
    m_buffer.append(bytes);
}

bool ResponseFramer::next(QByteArray *frame)
{
    for (;;) {
        const char *front = m_buffer.constData() + m_head;
        const int size = buffered();
        if (size < kResponseHeaderLength)
            return false;
        if (!isValidResponseHeader(front, size)) {
            m_head += bytesBeforeNextStart(front, size);
            continue;
        }
        const int length = quint8(front[5]) + 11;
        if (size < length)
            return false;
        *frame = QByteArray(front, length);
        m_head += length;
        if (m_head == m_buffer.size())
            clear();
        return true;
    }
}

void ResponseFramer::clear()
{
    m_buffer.truncate(0);
    m_head = 0;
}

// Where the next response could start after the rejected first byte: the next
// AA 55, or a last byte AA whose partner has not arrived; else all bytes go.
int ResponseFramer::bytesBeforeNextStart(const char *data, int size) const
{
    for (int i = 1; i < size;) {
        const void *hit = std::memchr(data + i, kSyncFirst, size_t(size - i));
        if (!hit)
            break;
        i = int(static_cast<const char *>(hit) - data);
        if (i == size - 1 || data[i + 1] == char(kSyncSecond))
            return i;
        ++i;
    }
    return size;
}

} // namespace dvs
