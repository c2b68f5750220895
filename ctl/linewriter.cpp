/*
 * Writes text as UTF-8 to a file or, for "-", to standard output, and groups the flushes together.
 * Each write arms a one-shot timer that calls flush one second after the last flush, or flushes at
 * once when that second has already passed. A failed write or flush stays recorded in m_ok, so
 * every later call returns false.
 */
#include "ctl/linewriter.h"

#include <cstdio>

namespace ctl {

LineWriter::LineWriter(QObject *parent)
    : QObject(parent)
{
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &LineWriter::flush);
    m_sinceFlush.start();
}

LineWriter::~LineWriter() { flush(); }

bool LineWriter::open(const QString &path)
{
    if (path == QLatin1String("-")) {
        std::fflush(stdout); // whatever stdio holds goes first
        return m_file.open(fileno(stdout), QIODevice::WriteOnly);
    }
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool LineWriter::write(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    m_ok = m_ok && m_file.write(bytes) == bytes.size();
    if (!m_flushTimer.isActive()) {
        const qint64 since = m_sinceFlush.elapsed();
        // Last flush 300 ms ago: the timer is armed for 700 ms. Last flush 1200 ms ago: flush now.
        if (since >= kFlushIntervalMs)
            flush();
        else
            m_flushTimer.start(int(kFlushIntervalMs - since));
    }
    return m_ok;
}

bool LineWriter::flush()
{
    m_flushTimer.stop();
    m_sinceFlush.restart();
    if (m_file.isOpen())
        m_ok = m_file.flush() && m_ok;
    return m_ok;
}

int printResult(const QString &text)
{
    LineWriter out;
    if (out.open(QStringLiteral("-")) && out.write(text) && out.flush())
        return kExitOk;
    return report(QString(), {kExitIoError, QStringLiteral("cannot write the output: %1").arg(out.errorString())});
}

} // namespace ctl

#include "moc_linewriter.cpp"
