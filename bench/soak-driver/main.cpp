// soak-driver: the real main window on the port named last in DVS_EXTRA_PORTS,
// opened the way the operator opens it, kept running while the module floods
// it with status frames. It stops a moment after the module has gone (the
// port is lost) or at a hard limit, and prints what it measured:
//   shown N status frames; cpu P % of one core over S s; rss A kB at start, B kB at end
//   painted the log P times; the window ends on the last frame: yes|no
//   chart: N pictures in S s, R a second, W of 4N plots drawn whole   (with --chart)
// Frames are counted as the readings stream hands them to the window, which
// runs as the operator runs it: its per-frame debug lines off. With
// --frame-lines those lines are on (as with the panel's --verbose) and the
// frames are counted by them, once per decoded frame. At the end the log must show
// the bytes of the last frame the link handed out, and a label must show
// each reading of the last status frame, as the reading table formats it.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <random>
#include <type_traits>
#include <vector>

#include "bench/soak-driver/processmeter.h"
#include "device/cmdserver.h"
#include "device/readingtable.h"
#include "alarms/alarmengine.h"
#include "alarms/alarmjournal.h"
#include "app/session.h"
#include "chart/trendwindow.h"
#include "panel/apptheme.h"
#include "panel/framelog.h"
#include "panel/widget.h"
#include "record/csvrecorder.h"

namespace {

// Written once per status frame shown (the second of its two debug lines).
const QString kStatusLineMark = QStringLiteral("脉冲edfa温度");

qint64 statusFramesShown = 0;
QtMessageHandler passOn = nullptr;

void countStatusFrames(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && message.startsWith(kStatusLineMark))
        ++statusFramesShown;
    passOn(type, context, message);
}

template<typename T> T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("soak-driver: the window has no %s", name);
    return found;
}

// Counts the paint events of one widget: the pictures it showed.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }
    qint64 paints() const { return m_paints; }

private:
    qint64 m_paints = 0;
};

bool showsLast(QWidget *window, const QByteArray &frame, const dvs::StatusReadings &readings)
{
    if (child<QTextEdit>(window, "textEdit")->toPlainText() != QString::fromLatin1(frame.toHex()))
        return false;
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts.append(label->text());
    for (const dvs::ReadingInfo &info : dvs::kReadings) {
        const QString text =
            dvs::displayNumber(readings[size_t(info.field)]) + QLatin1Char(' ') + QString::fromUtf8(info.unit);
        if (!texts.contains(text))
            return false;
    }
    return true;
}

// The plots drawn whole among the chart's pictures, where the chart counts
// them; else each picture is four plots drawn whole.
template<typename Chart, typename = void> struct WholePlots {
    static qint64 of(const Chart *chart) { return chart->redrawCount() * Chart::kPlotCount; }
};
template<typename Chart>
struct WholePlots<Chart, std::void_t<decltype(std::declval<const Chart &>().plotsDrawnWhole())>> {
    static qint64 of(const Chart *chart) { return chart->plotsDrawnWhole(); }
};

// The chart's span full of line-rate frames up to now, as after hours of a flood.
void fillHistory(dvs::TrendHistory *history, qint64 spanMs)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-1, 1);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    dvs::StatusReadings values {};
    for (qint64 i = 0, frames = spanMs * 217 / 1000; i < frames; ++i) {
        for (size_t r = 0; r < values.size(); ++r)
            values[r] = 20 + 3 * double(r) + noise(random);
        history->append(now - spanMs + i * 1000 / 217, values);
    }
}

int fail(const char *why)
{
    std::fprintf(stderr, "soak-driver: %s\n", why);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Options beside the two numbers: --chart opens the trend chart (at its
    // 10 min span; --chart=SPAN at the span of that index, 0 for 1 min to 3
    // for 8 h), --fill fills the chart's span with line-rate frames before
    // the flood, --record=FILE records to FILE and --limit-all judges every
    // reading against all four limits (far outside what the module sends, so
    // that no alarm is raised), for the whole soak.
    QStringList args = app.arguments();
    bool openChart = args.removeAll(QStringLiteral("--chart")) > 0;
    int chartSpan = -1;
    for (int i = args.size() - 1; i > 0; --i) {
        if (args.at(i).startsWith(QLatin1String("--chart="))) {
            chartSpan = args.takeAt(i).mid(8).toInt();
            openChart = true;
        }
    }
    const bool limitAll = args.removeAll(QStringLiteral("--limit-all")) > 0;
    // --limit-median puts a hi limit at each reading's median over the first
    // frames: every noisy reading then chatters across it. --chatter-limit=N
    // sets the engine's chatter limit (0: every change told).
    const bool limitMedian = args.removeAll(QStringLiteral("--limit-median")) > 0;
    int chatterLimit = -1;
    for (int i = args.size() - 1; i > 0; --i) {
        if (args.at(i).startsWith(QLatin1String("--chatter-limit=")))
            chatterLimit = args.takeAt(i).mid(16).toInt();
    }
    const bool fill = args.removeAll(QStringLiteral("--fill")) > 0;
    const bool frameLines = args.removeAll(QStringLiteral("--frame-lines")) > 0;
    QString recordPath;
    for (int i = args.size() - 1; i > 0; --i) {
        if (args.at(i).startsWith(QLatin1String("--record=")))
            recordPath = args.takeAt(i).mid(9);
    }
    const int limitSeconds = args.value(1, QStringLiteral("90")).toInt();
    const int drainMs = args.value(2, QStringLiteral("500")).toInt();
    if (limitSeconds <= 0 || drainMs < 0)
        return fail("usage: soak-driver [limit-seconds] [drain-ms] [--chart[=SPAN]] [--fill] [--record=FILE] "
                    "[--limit-all] [--limit-median] [--chatter-limit=N] [--frame-lines]");
    if (frameLines) {
        dvs::showFrameLines(); // the frames are counted by their lines
        passOn = qInstallMessageHandler(countStatusFrames);
    }

    dvs::Session session;
    if (!frameLines)
        QObject::connect(session.readings(), &dvs::ReadingStream::statusReceived, [] { ++statusFramesShown; });
    if (limitAll) {
        dvs::AlarmLimits limits {};
        for (dvs::ReadingLimits &l : limits)
            l = {-900, -800, 800, 900, 1, 1, 1, false};
        session.alarms()->setLimits(limits);
    }
    dvs::PanelParts parts = session.panelParts();
    parts.choosePath = [&recordPath](QWidget *, const QString &) { return recordPath; };
    dvs::applyPanelLook();
    Widget window(parts);
    window.show();
    if (chatterLimit >= 0)
        session.alarms()->setChatterLimit(chatterLimit);
    std::vector<dvs::StatusReadings> firstSamples;
    if (limitMedian) {
        QObject::connect(session.readings(), &dvs::ReadingStream::statusReceived, session.alarms(),
            [&firstSamples, &session](const dvs::StatusSample &sample) {
                const size_t kSamples = 21;
                if (firstSamples.size() >= kSamples)
                    return;
                firstSamples.push_back(sample.values);
                if (firstSamples.size() < kSamples)
                    return;
                dvs::AlarmLimits limits {};
                for (size_t i = 0; i < limits.size(); ++i) {
                    std::vector<double> values;
                    for (const dvs::StatusReadings &r : firstSamples)
                        values.push_back(r[i]);
                    std::nth_element(values.begin(), values.begin() + kSamples / 2, values.end());
                    limits[i].hi = values[kSamples / 2];
                }
                session.alarms()->setLimits(limits);
            });
    }
    auto *ports = child<QComboBox>(&window, "comboBox");
    auto *openButton = child<QPushButton>(&window, "pushButton");
    auto *refreshButton = child<QPushButton>(&window, "pushButton_3");
    if (ports->count() == 0)
        return fail("no port in the list; set DVS_EXTRA_PORTS");
    ports->setCurrentIndex(ports->count() - 1);
    QTest::mouseClick(openButton, Qt::LeftButton);
    if (!openButton->isChecked())
        return fail("the port did not open");
    QByteArray lastFrame;
    QObject::connect(
        session.link(), &CmdServer::sig_sendResponse, [&lastFrame](const QByteArray &frame) { lastFrame = frame; });
    dvs::StatusReadings lastReadings {};
    QObject::connect(session.readings(), &dvs::ReadingStream::statusReceived,
        [&lastReadings](const dvs::StatusSample &sample) { lastReadings = sample.values; });
    PaintCounter logPaints;
    child<QTextEdit>(&window, "textEdit")->viewport()->installEventFilter(&logPaints);
    dvs::TrendWindow *chart = nullptr;
    if (openChart) {
        if (fill)
            fillHistory(session.history(), dvs::TrendWindow::kSpansMs[chartSpan >= 0 ? chartSpan : 1]);
        QTest::mouseClick(child<QPushButton>(&window, "trendButton"), Qt::LeftButton);
        chart = child<dvs::TrendWindow>(&window, "trendWindow");
        // The size it opens at on a desktop: placed beside the panel on the
        // small offscreen screen it would be a quarter of that.
        chart->resize(1000, 760);
        if (chartSpan >= 0)
            chart->setSpan(chartSpan);
    }
    if (!recordPath.isEmpty())
        QTest::mouseClick(child<QPushButton>(&window, "recordButton"), Qt::LeftButton);
    // The module floods once it has heard a command: one single refresh.
    QTest::mouseClick(refreshButton, Qt::LeftButton);

    // Measured from the first frame on the screen, so that the one-time costs
    // of the first paint (font and glyph caches) count as start, not growth.
    ProcessSample start, floodEnd;
    qint64 picturesAtStart = 0, picturesAtEnd = 0, wholeAtStart = 0, wholeAtEnd = 0;
    QTimer firstFrameWatch;
    firstFrameWatch.setInterval(1);
    QObject::connect(&firstFrameWatch, &QTimer::timeout, [&] {
        if (statusFramesShown == 0)
            return;
        firstFrameWatch.stop();
        start = ProcessSample::now();
        if (chart) {
            picturesAtStart = chart->redrawCount();
            wholeAtStart = WholePlots<dvs::TrendWindow>::of(chart);
        }
    });
    firstFrameWatch.start();

    // The module gone: the window releases "关闭串口"; whatever was in flight
    // has a moment to arrive.
    QObject::connect(openButton, &QPushButton::toggled, [&](bool open) {
        if (open)
            return;
        floodEnd = ProcessSample::now();
        if (chart) {
            picturesAtEnd = chart->redrawCount();
            wholeAtEnd = WholePlots<dvs::TrendWindow>::of(chart);
        }
        QTimer::singleShot(drainMs, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(limitSeconds * 1000, &app, [&] {
        std::fprintf(stderr, "soak-driver: the port was still open after %d s\n", limitSeconds);
        floodEnd = ProcessSample::now();
        app.quit();
    });
    app.exec();

    if (!start.valid())
        return fail("no status frame was shown");
    const ProcessSample end = ProcessSample::now();
    std::printf("shown %lld status frames; cpu %.2f %% of one core over %.1f s; rss %ld kB at start, %ld kB at end\n",
        statusFramesShown, floodEnd.cpuPercentSince(start), floodEnd.secondsSince(start), start.residentKb,
        end.residentKb);
    if (!recordPath.isEmpty()) {
        QTest::mouseClick(child<QPushButton>(&window, "recordButton"), Qt::LeftButton);
        std::printf("recorded %lld rows\n", session.recorder()->rowCount());
    }
    if (limitMedian) {
        session.journal()->flush();
        qint64 bytes = 0;
        for (const QFileInfo &file : QDir(session.journal()->folder()).entryInfoList(QDir::Files))
            bytes += file.size();
        std::printf("journal %lld bytes\n", bytes);
    }
    std::printf("painted the log %lld times; the window ends on the last frame: %s\n", logPaints.paints(),
        showsLast(&window, lastFrame, lastReadings) ? "yes" : "no");
    if (chart) {
        const double seconds = floodEnd.secondsSince(start);
        const qint64 pictures = picturesAtEnd - picturesAtStart;
        std::printf("chart: %lld pictures in %.1f s, %.2f a second, %lld of %lld plots drawn whole\n", pictures,
            seconds, double(pictures) / seconds, wholeAtEnd - wholeAtStart, 4 * pictures);
    }
    return 0;
}
