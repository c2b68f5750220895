// The review window's costs, one measurement per process so that the peak
// resident size is the review's own:
//   review-bench write FILE ROWS SPACING_MS   a recording in the recorder's format
//   review-bench open FILE                    time to a drawn window, peak RSS,
//                                             and cursor drags at two zooms
// Run by tools/bench-review.sh.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <cstdio>

#include <sys/resource.h>

#include "chart/reviewwindow.h"
#include "device/readingtable.h"
#include "record/csvrecorder.h"

namespace {

int writeRecording(const QString &path, qint64 rows, double spacingMs)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + dvs::CsvRecorder::headerRow();
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(double(rows) * spacingMs);
    dvs::StatusSample sample;
    for (qint64 r = 0; r < rows; ++r) {
        for (const dvs::ReadingInfo &info : dvs::kReadings) {
            const double step = std::pow(10.0, -info.decimals);
            // Values of the width the module's give (about 180 bytes a row).
            const int f = int(info.field);
            const double value =
                (f % 2 ? -1 : 1) * (100 + 37 * f) + 5 * std::sin(double(r) / 3000.0 + f) + double(r % 7) * 0.1;
            sample.values[size_t(info.field)] = std::round(value / step) * step;
        }
        sample.received = QDateTime::fromMSecsSinceEpoch(start + qint64(double(r) * spacingMs));
        bytes += dvs::CsvRecorder::row(sample);
        if (bytes.size() > (4 << 20)) {
            file.write(bytes);
            bytes.clear();
        }
    }
    return file.write(bytes) == bytes.size() ? 0 : 1;
}

// Moves the active cursor across the middle half of the first plot's canvas
// with the mouse held: pictures a second.
double dragRate(dvs::ReviewWindow *window)
{
    QWidget *canvas = window->plot(0)->canvas();
    const int from = canvas->width() / 4, to = canvas->width() * 3 / 4;
    const int y = canvas->height() / 2;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &press);
    const qint64 before = window->pictureCount();
    QElapsedTimer clock;
    clock.start();
    for (int x = from; x <= to; x += 2) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        // Painted before the next move, as the event loop does between two.
        QCoreApplication::processEvents();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to, y), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &release);
    return double(window->pictureCount() - before) / seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("write"))
        return writeRecording(args.at(2), args.at(3).toLongLong(), args.at(4).toDouble());
    if (args.size() != 3 || args.at(1) != QLatin1String("open")) {
        std::fprintf(stderr, "usage: review-bench write FILE ROWS SPACING_MS | open FILE\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    dvs::ReviewWindow window;
    window.resize(1200, 860);
    window.show();
    if (!window.load({args.at(2)})) {
        std::fprintf(stderr, "review-bench: %s\n", qPrintable(window.lastError()));
        return 1;
    }
    window.repaint(); // drawn, not only laid out
    QCoreApplication::processEvents();
    const double openSeconds = double(clock.nsecsElapsed()) / 1e9;
    const double wholeRate = dragRate(&window);
    // Zoomed in to a fiftieth of the recording.
    const int rows = window.recording().size();
    window.setCursorRow(0, rows / 2);
    window.setCursorRow(1, rows / 2 + rows / 50);
    window.zoomToCursors();
    const double zoomedRate = dragRate(&window);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows %d  drawn window %.2f s  peak RSS %.0f MB  drag %.0f pictures/s whole, %.0f zoomed\n", rows,
        openSeconds, double(usage.ru_maxrss) / 1024.0, wholeRate, zoomedRate);
    return 0;
}
