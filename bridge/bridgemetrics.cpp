/*
 * Turns the bridge's latest frames, set-points, alarm states and counters into one page of
 * Prometheus text. The slots store the newest status sample and keep per-field minimum and maximum
 * over one-second windows, and they count frames, publishes, commands and broker connections.
 * exposition() reads that stored state and, when an engine is watched, the alarm engine. It writes
 * each family's HELP and TYPE lines through a small Writer, then one sample line per series. Every
 * sample line carries the site and module labels built once in the constructor.
 */
#include "bridge/bridgemetrics.h"

#include "alarms/alarmengine.h"
#include "alarms/alarmtypes.h"
#include "device/devicenames.h"
#include "device/readingtable.h"

#include <QByteArrayList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace dvs {

namespace {

// The readings fall in three kinds by the unit their key ends in; each kind
// is a family of its own (Prometheus wants one unit per family).
struct Kind {
    const char *keySuffix; // of the reading table's keys
    const char *name;      // the family's name without the prefix, unit last
    const char *unit;      // the unit suffix
    const char *what;      // for HELP
    double perUnit;        // the module's units in one base unit
};

// The position in this table is the kind index that kindOf returns. It is also the order the
// kinds' families appear on the page.
const Kind kKinds[] = {
    {"_C", "temperature", "celsius", "A temperature", 1},
    {"_dBm", "optical_power", "dbm", "An optical power", 1},
    {"_mA", "current", "amperes", "A current (drive or cooler)", 1000},
};
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

// Matches the reading's key against each kind's suffix from the end, so a key ending in "_dBm"
// gives kind 1. `length > n` refuses a key that is nothing but the suffix.
int kindOf(int field)
{
    const char *key = kReadings[field].key;
    const size_t length = std::strlen(key);
    for (int k = 0; k < kKindCount; ++k) {
        const size_t n = std::strlen(kKinds[k].keySuffix);
        if (length > n && std::strcmp(key + length - n, kKinds[k].keySuffix) == 0)
            return k;
    }
    // No suffix matched: the reading belongs to no family and is never exported.
    return -1;
}

// Same order as m_commands: entry i names the counter m_commands[i] in the result label.
const char *const kCommandResults[] = {"applied", "refused", "failed", "expired", "stopped"};
// The levels a reading's alarm is exported with, one series each, in this order. The no-data alarm
// uses only NoData instead.
const AlarmLevel kReadingLevels[] = {AlarmLevel::Lo, AlarmLevel::Hi, AlarmLevel::LoLo, AlarmLevel::HiHi};
const AlarmState kStates[] = {AlarmState::Normal, AlarmState::ActiveUnacknowledged, AlarmState::ActiveAcknowledged,
    AlarmState::ReturnedUnacknowledged, AlarmState::LatchedUnacknowledged, AlarmState::LatchedAcknowledged,
    AlarmState::Shelved};

// A label value: backslash, double quote and line feed escaped.
QByteArray labelValue(const QString &text)
{
    // Works on UTF-8 bytes; a multi-byte character's bytes never equal these ASCII characters, so
    // they pass through unchanged.
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        // A line feed is written as the two characters \n rather than escaped in place, since the
        // format allows no raw line break in a value.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// The exposition format spells NaN and the infinities as words, which to_chars would not write
// that way.
void appendNumber(QByteArray *out, double value)
{
    if (std::isnan(value)) {
        out->append("NaN");
        return;
    }
    if (std::isinf(value)) {
        out->append(value > 0 ? "+Inf" : "-Inf");
        return;
    }
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back to the same double;
    // 32 bytes is ample for that.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out->append(buffer, int(r.ptr - buffer));
}

void appendInteger(QByteArray *out, qint64 value)
{
    // 24 bytes hold any qint64 in decimal with its sign (at most 20 characters).
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out->append(buffer, int(r.ptr - buffer));
}

// A reading in its family's base unit. The module's words carry a fixed
// number of decimals: the value is rounded to them first, so that 123.4 mA
// reads 0.1234 and not 0.12340000000000001.
double inBaseUnit(int field, double value)
{
    const int kind = kindOf(field);
    // Kinds already in their base unit pass through unrounded.
    if (kind < 0 || kKinds[kind].perUnit == 1)
        return value;
    const double scale = std::pow(10.0, kReadings[field].decimals);
    return std::round(value * scale) / (kKinds[kind].perUnit * scale);
}

// Writes one family at a time into `out`. Each sample line gets the current family's name, the
// shared labels, then any extra labels.
class Writer
{
public:
    Writer(QByteArray *out, const QByteArray &labels)
        : m_out(out)
        , m_labels(labels)
    { }

    // Must come before that family's samples: it sets the name that begin() writes on each of
    // them.
    void family(const QByteArray &name, const char *type, const QByteArray &help)
    {
        m_name = name;
        m_out->append("# HELP ").append(name).append(' ').append(help).append('\n');
        m_out->append("# TYPE ").append(name).append(' ').append(type).append('\n');
    }
    // A sample of the current family; `more` are further labels, already written (a="b",c="d").
    void sample(double value, const char *more = nullptr)
    {
        begin(more);
        appendNumber(m_out, value);
        m_out->append('\n');
    }
    void count(qint64 value, const char *more = nullptr)
    {
        begin(more);
        appendInteger(m_out, value);
        m_out->append('\n');
    }

private:
    // Writes `name{site=…,module=…` then `,more` if given, then the closing brace and the space
    // before the value.
    void begin(const char *more)
    {
        m_out->append(m_name).append('{').append(m_labels);
        if (more)
            m_out->append(',').append(more);
        m_out->append("} ");
    }

    QByteArray *m_out;
    // A reference to the metrics object's labels: the Writer must not outlive it, which holds
    // since it lives only inside exposition().
    const QByteArray &m_labels;
    QByteArray m_name;
};

} // namespace

// Site and module are escaped once here, so each scrape only copies the ready label text.
BridgeMetrics::BridgeMetrics(const QString &site, const QString &module, const QString &version, QObject *parent)
    : QObject(parent)
    , m_labels("site=\"" + labelValue(site) + "\",module=\"" + labelValue(module) + '"')
    , m_version(labelValue(version))
{ }

QByteArray BridgeMetrics::readingLabel(int field)
{
    // Cuts the key at its last underscore, dropping the unit suffix that kindOf matched on.
    const QByteArray key(kReadings[field].key);
    return key.left(key.lastIndexOf('_'));
}

void BridgeMetrics::addStatus(const StatusSample &sample)
{
    ++m_statusFrames;
    m_haveStatus = true;
    m_last = sample;
    // A window closes only when a frame arrives at least kWindowMs after its first one. Frames at
    // 0, 400, 800 and 1000 ms close a 3-frame window at 1000, and that frame opens the next.
    if (m_current.frames > 0 && sample.monotonicMs - m_current.startMs >= kWindowMs) {
        m_complete = m_current;
        m_current.frames = 0;
    }
    // A fresh window starts from this sample's values, so the qMin/qMax below never compare
    // against zeros left in the arrays.
    if (m_current.frames == 0) {
        m_current.startMs = sample.monotonicMs;
        m_current.min = sample.values;
        m_current.max = sample.values;
    }
    ++m_current.frames;
    for (int i = 0; i < kStatusFieldCount; ++i) {
        m_current.min[size_t(i)] = qMin(m_current.min[size_t(i)], sample.values[size_t(i)]);
        m_current.max[size_t(i)] = qMax(m_current.max[size_t(i)], sample.values[size_t(i)]);
    }
}

void BridgeMetrics::setSetPoints(const ParameterSample &sample)
{
    ++m_parameterFrames;
    m_haveSetPoints = true;
    m_setPoints = sample.setPoints;
}

void BridgeMetrics::setBrokerConnected(bool connected)
{
    // Only a change from disconnected to connected counts, so repeated true reports count once.
    if (connected && !m_brokerConnected)
        ++m_connections;
    m_brokerConnected = connected;
}

// In MQTT 5 a reason code of 128 or more is a failure, so the message goes to m_refused.
void BridgeMetrics::countPublished(int reasonCode) { ++(reasonCode >= 128 ? m_refused : m_published); }

void BridgeMetrics::countCommand(const QString &result)
{
    // Exact, case-sensitive match against the result words. A word not in the list changes no
    // counter.
    for (size_t i = 0; i < m_commands.size(); ++i) {
        if (result == QLatin1String(kCommandResults[i]))
            ++m_commands[i];
    }
}

QByteArray BridgeMetrics::exposition(qint64 nowMs) const
{
    QByteArray out;
    // Sized so a typical page is built without regrowing the buffer.
    out.reserve(32 * 1024);
    Writer w(&out, m_labels);
    QByteArray more;
    // Builds `name="value"` into the shared `more` and returns its data. The pointer is valid only
    // until the next call reassigns `more`, so each result is used at once by the sample it is
    // passed to.
    const auto withLabel = [&more](const char *name, const QByteArray &value) -> const char * {
        more = name;
        more.append("=\"").append(value).append('"');
        return more.constData();
    };

    // The last whole second; before there is one, the second being gathered.
    const Window &range = m_complete.frames > 0 ? m_complete : m_current;
    for (int k = 0; k < kKindCount; ++k) {
        const Kind &kind = kKinds[k];
        const QByteArray base = QByteArray("dvs_") + kind.name;
        // Each kind yields three families: last value, window minimum, window maximum. A null
        // `values` means no data yet.
        const struct {
            QByteArray name;
            QByteArray help;
            const StatusReadings *values;
        } families[] = {
            {base + '_' + kind.unit, QByteArray(kind.what) + " of the module, its last reading.",
                m_haveStatus ? &m_last.values : nullptr},
            {base + "_min_" + kind.unit,
                QByteArray(kind.what) + " of the module, the lowest reading of the last whole second.",
                range.frames > 0 ? &range.min : nullptr},
            {base + "_max_" + kind.unit,
                QByteArray(kind.what) + " of the module, the highest reading of the last whole second.",
                range.frames > 0 ? &range.max : nullptr},
        };
        for (const auto &f : families) {
            w.family(f.name, "gauge", f.help);
            // The HELP and TYPE lines are written even without data, so the family is listed on
            // every scrape.
            if (!f.values)
                continue;
            for (int i = 0; i < kStatusFieldCount; ++i) {
                // Only fields of this kind go into the family, keeping one unit per family.
                if (kindOf(i) == k)
                    w.sample(inBaseUnit(i, (*f.values)[size_t(i)]), withLabel("reading", readingLabel(i)));
            }
        }
    }

    w.family("dvs_setpoint_current_amperes", "gauge", "A device's drive current set-point, as last read back.");
    if (m_haveSetPoints) {
        // The set-points are divided by 1000 to fit the family's amperes unit, one series per
        // device.
        for (int d = 0; d < kDeviceCount; ++d)
            w.sample(m_setPoints[size_t(d)] / 1000.0, withLabel("device", deviceName(Device(d)).toLatin1()));
    }

    w.family("dvs_module_online", "gauge", "1 while the module answers, 0 while it is lost or not yet heard.");
    w.count(m_online ? 1 : 0);
    w.family(
        "dvs_last_frame_age_seconds", "gauge", "Seconds since the module's last status frame (+Inf before the first).");
    // Both times are milliseconds on the monotonic clock, so the age is their difference in
    // seconds.
    w.sample(m_haveStatus ? (nowMs - m_last.monotonicMs) / 1000.0 : std::numeric_limits<double>::infinity());

    // Without a watched engine, neither alarm family appears on the page.
    if (m_alarms) {
        w.family("dvs_alarm_condition", "gauge",
            "1 while the reading is beyond the limit of this level, after the limits' delays and deadband.");
        for (int a = 0; a < kAlarmCount; ++a) {
            const AlarmLevel condition = m_alarms->status(a).condition;
            // The alarm index doubles as the reading's field for every alarm but the no-data one.
            const QByteArray reading = a == kNoDataAlarm ? QByteArray("no_data") : readingLabel(a);
            const auto level = [&](AlarmLevel l) {
                more = "reading=\"" + reading + "\",level=\"" + levelName(l) + '"';
                // Exactly one level series per reading is 1 when the condition is one of the
                // listed levels. With no condition every series is 0.
                w.count(condition == l ? 1 : 0, more.constData());
            };
            if (a == kNoDataAlarm)
                level(AlarmLevel::NoData);
            else
                for (const AlarmLevel l : kReadingLevels)
                    level(l);
        }
        w.family("dvs_alarm_state", "gauge", "1 for the state the alarm is in (normal, active, latched, shelved...).");
        for (int a = 0; a < kAlarmCount; ++a) {
            const AlarmState state = m_alarms->status(a).state;
            const QByteArray reading = a == kNoDataAlarm ? QByteArray("no_data") : readingLabel(a);
            // One series per listed state; only the one equal to the alarm's current state is 1.
            for (const AlarmState s : kStates) {
                more = "reading=\"" + reading + "\",state=\"" + stateName(s) + '"';
                w.count(state == s ? 1 : 0, more.constData());
            }
        }
    }

    w.family("dvs_bridge_frames_read_total", "counter", "Frames read from the module, by type.");
    w.count(m_statusFrames, "type=\"status\"");
    w.count(m_parameterFrames, "type=\"parameters\"");
    w.family("dvs_bridge_messages_published_total", "counter", "Messages the broker acknowledged.");
    w.count(m_published);
    w.family("dvs_bridge_messages_refused_total", "counter", "Messages the broker refused (its ACL, for one).");
    w.count(m_refused);
    w.family("dvs_bridge_messages_dropped_total", "counter",
        "Messages dropped (readings, alarm transitions), the oldest first, while the broker was away and the queue was "
        "full.");
    w.count(m_dropped);
    w.family("dvs_bridge_broker_connections_total", "counter", "Connections made to the broker.");
    w.count(m_connections);
    w.family("dvs_bridge_broker_connected", "gauge", "1 while the bridge is connected to the broker.");
    w.count(m_brokerConnected ? 1 : 0);
    w.family("dvs_bridge_commands_total", "counter", "Remote commands, by result.");
    // One series per result word, including those still at zero.
    for (size_t i = 0; i < m_commands.size(); ++i)
        w.count(m_commands[i], withLabel("result", kCommandResults[i]));
    w.family("dvs_bridge_info", "gauge", "Always 1; the bridge's version in a label.");
    // The version was escaped in the constructor.
    w.count(1, withLabel("version", m_version));
    return out;
}

} // namespace dvs

#include "moc_bridgemetrics.cpp"
