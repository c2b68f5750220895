// Pictures of the real main window after a fixed sequence of status frames,
// for comparing the window's pixels before and after a change to how it
// updates. Each frame is handed out by the window's own link, as the link
// hands out a frame it has cut, 40 ms after the one before (longer than the
// window's paint interval, so that each frame is painted on its own); after
// frames 1, 2, 3, 5, 8, 13, 21, 34 and 64 the window is grabbed into
// DIR/frame-NN.png.
// With --count, frames 65 to 128 follow at the line's rate (one every 4.6 ms,
// as a module flooding the line sends them), and it prints how many paint
// events each kind of widget got over them, the area they covered, and
// whether the window ended on frame 128.
//   window-shots DIR [--count]
#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>
#include <QDir>
#include <QHash>
#include <QPaintEvent>
#include <QPixmap>
#include <QTextStream>
#include <QVector>

#include "app/session.h"
#include "device/cmdserver.h"
#include "device/protocol.h"
#include "panel/apptheme.h"
#include "panel/widget.h"

namespace {

constexpr int kStatusPayloadLength = 46;
// Longer than the window's paint interval (33 ms): each frame shows on its own.
constexpr qint64 kSpacedFrameNs = 40'000'000;
// A 53-byte frame at 115200 8N1.
constexpr qint64 kLineRateFrameNs = 4'600'000;

// Frame n: every reading differs from frame n - 1, with values of different
// widths (negative, fractional, large), so that labels grow and shrink.
QByteArray statusFrame(int n)
{
    QByteArray payload(kStatusPayloadLength, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((n * 37 + i * 11 + (n % 3) * i * i) & 0xFF);
    return dvs::responseFrame(dvs::kStatusQuery, payload);
}

void ignoreDebug(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << msg << '\n';
}

class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (counting && event->type() == QEvent::Paint) {
            const QString kind = QString::fromLatin1(watched->metaObject()->className()) +
                (qEnvironmentVariableIsSet("SHOTS_BY_NAME") ? QStringLiteral(" ") + watched->objectName() : QString());
            const QRegion region = static_cast<QPaintEvent *>(event)->region();
            qint64 area = 0;
            for (const QRect &r : region)
                area += qint64(r.width()) * r.height();
            events[kind] += 1;
            pixels[kind] += area;
        }
        return false;
    }
    bool counting = false;
    QHash<QString, qint64> events;
    QHash<QString, qint64> pixels;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: window-shots DIR [--count]\n";
        return 2;
    }
    const QString dir = args.at(1);
    const bool count = args.contains(QStringLiteral("--count"));
    QDir().mkpath(dir);
    qInstallMessageHandler(ignoreDebug);

    dvs::Session session;
    dvs::applyPanelLook();
    Widget window(session.panelParts());
    window.show();
    QCoreApplication::processEvents();
    window.grab().save(dir + QStringLiteral("/frame-00.png"));

    const QVector<int> shots = {1, 2, 3, 5, 8, 13, 21, 34, 64};
    PaintCounter counter;
    if (count)
        app.installEventFilter(&counter);
    const int last = count ? 128 : 64;
    auto geometries = [&window] {
        QVector<QRect> all;
        for (const QWidget *child : window.findChildren<QWidget *>())
            all.append(child->geometry());
        return all;
    };
    int framesMovingWidgets = 0;
    int widgetMoves = 0;
    CmdServer *link = session.link();
    QElapsedTimer clock;
    clock.start();
    qint64 due = 0;
    // Runs the event loop until `until` on the clock.
    auto runUntil = [&clock](qint64 until) {
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (clock.nsecsElapsed() < until);
    };
    for (int n = 1; n <= last; ++n) {
        const bool lineRate = n > 64;
        counter.counting = lineRate;
        const QVector<QRect> before = geometries();
        emit link->sig_sendResponse(statusFrame(n));
        due += lineRate ? kLineRateFrameNs : kSpacedFrameNs;
        runUntil(due);
        const QVector<QRect> after = geometries();
        int moved = 0;
        for (int i = 0; i < after.size(); ++i)
            moved += after.at(i) != before.at(i);
        if (lineRate && moved > 0) {
            ++framesMovingWidgets;
            widgetMoves += moved;
        }
        if (shots.contains(n) &&
            !window.grab().save(dir + QStringLiteral("/frame-%1.png").arg(n, 2, 10, QLatin1Char('0')))) {
            QTextStream(stderr) << "window-shots: cannot write into " << dir << '\n';
            return 1;
        }
    }
    if (count) {
        // The last picture is due one paint interval after the last frame.
        runUntil(due + kSpacedFrameNs);
        counter.counting = false;
        const bool endsOnLast = window.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText() ==
            QString::fromLatin1(statusFrame(last).toHex());
        QTextStream out(stdout);
        out << "paint events over 64 frames at line rate (kind: events, pixels painted)\n";
        for (auto it = counter.events.cbegin(); it != counter.events.cend(); ++it)
            out << "  " << it.key() << ": " << it.value() << ", " << counter.pixels.value(it.key()) << '\n';
        out << "frames that moved or resized a widget: " << framesMovingWidgets << " (" << widgetMoves
            << " widgets in all)\n";
        out << "window " << window.width() << 'x' << window.height() << '\n';
        out << "the log shows frame " << last << ": " << (endsOnLast ? "yes" : "no") << '\n';
        if (!endsOnLast)
            return 1;
    }
    return 0;
}
