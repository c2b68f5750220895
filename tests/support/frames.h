// Response frames as the module sends them, built in one place for every
// test: a status frame with chosen raw words, the rest zero.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

#include "device/protocol.h"

namespace dvs::testing {

// Raw 16-bit words by their offset in the frame (7 is the first payload byte).
using Words = QVector<QPair<int, quint16>>;

// A 53-byte status frame holding `words`, with `extraBytes` more payload
// bytes behind the nineteen readings.
QByteArray statusFrame(const Words &words = {}, int extraBytes = 0);
// A status frame with one reading's raw word set.
QByteArray statusFrame(StatusField field, quint16 raw);
// A status frame with every reading's raw word set to `raw`.
QByteArray statusFrameOfWord(quint16 raw);
// A 15-byte parameter frame with the four set-points in device order.
QByteArray parameterFrame(quint16 laser, quint16 probe = 0, quint16 pulse = 0, quint16 raman = 0);

} // namespace dvs::testing
