// A program that keeps journalling alarm transitions until it is killed: one
// reading chatters across its limit every 20 ms. It prints "row N" for each
// transition handed to the journal and "synced N" whenever the journal has
// put its rows on the medium, so that a test can kill it at any point and
// compare the file with what had been synced.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "alarms/alarmjournal.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal_child FOLDER\n");
        return 64;
    }
    dvs::AlarmEngine engine;
    engine.setChatterLimit(0); // a row for every change: the load the journal is tried under
    dvs::AlarmLimits limits {};
    limits[0].hi = 0;
    engine.setLimits(limits);
    dvs::AlarmJournal journal(QString::fromLocal8Bit(argv[1]));
    journal.watch(&engine);

    qint64 rows = 0;
    QObject::connect(&engine, &dvs::AlarmEngine::transition, [&rows] {
        std::printf("row %lld\n", ++rows);
        std::fflush(stdout);
    });
    QObject::connect(&journal, &dvs::AlarmJournal::synced, [](qint64 n) {
        std::printf("synced %lld\n", n);
        std::fflush(stdout);
    });
    QTimer feed;
    int n = 0;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        dvs::StatusSample sample;
        sample.values[0] = ++n % 2 ? 1 : -1;
        sample.monotonicMs = dvs::monotonicNowMs();
        sample.received = QDateTime::currentDateTime();
        engine.evaluate(sample);
    });
    feed.start(20);
    return app.exec();
}
