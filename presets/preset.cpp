/*
 * Reads and writes preset files as JSON and checks them field by field. parsePreset checks the
 * root keys, version, name, description and step count, then hands each element of "steps" to
 * readStep. readStep settles the step's kind by which single kind key it holds, refuses any key
 * that kind does not know, and reads the typed fields through a StepReader, which writes
 * "steps[i].key: problem" into the caller's error string on the first failure. stepToJson writes
 * only the chosen kind's keys, so presetToJson output passes parsePreset again. Equality and
 * describeStep likewise look only at the fields of each step's kind.
 */
#include "presets/preset.h"

#include "console/jsonkeys.h"
#include "device/devicenames.h"
#include "device/readingtable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace dvs {

namespace {

const QString kVersionKey = QStringLiteral("version");
const QString kNameKey = QStringLiteral("name");
const QString kDescriptionKey = QStringLiteral("description");
const QString kStepsKey = QStringLiteral("steps");
const QString kSetKey = QStringLiteral("set");
const QString kMilliampsKey = QStringLiteral("mA");
const QString kRateKey = QStringLiteral("rate_mA_per_s");
const QString kPumpKey = QStringLiteral("pump");
const QString kOnKey = QStringLiteral("on");
const QString kWaitKey = QStringLiteral("wait_s");
const QString kWaitUntilKey = QStringLiteral("wait_until");
const QString kLoKey = QStringLiteral("lo");
const QString kHiKey = QStringLiteral("hi");
const QString kTimeoutKey = QStringLiteral("timeout_s");

// A description is a line or a paragraph for a list, not a document.
constexpr int kDescriptionMaxLength = 1000;

// Names a JSON value's type for an error message; a string is quoted and cut to 20 characters, so
// a long wrong value keeps the message short.
QString describeJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("the string \"%1\"").arg(value.toString().left(20));
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Prints up to 10 significant digits, so 120 prints as "120" and 0.5 as "0.5", without trailing
// zeros.
QString number(double value) { return QString::number(value, 'g', 10); }

// The steps' keys by kind, the first naming the kind.
struct StepShape {
    PresetStep::Kind kind;
    QStringList keys;
};
const StepShape kShapes[] = {
    {PresetStep::Kind::SetPoint, {kSetKey, kMilliampsKey, kRateKey}},
    {PresetStep::Kind::Pump, {kPumpKey, kOnKey}},
    {PresetStep::Kind::Wait, {kWaitKey}},
    {PresetStep::Kind::WaitUntil, {kWaitUntilKey, kLoKey, kHiKey, kTimeoutKey}},
};

// Reads one step's fields; each reader returns false after fail() has set the error, so callers
// chain reads with "||" and stop at the first bad field.
class StepReader
{
public:
    StepReader(const QJsonObject &object, const QString &where, QString *error)
        : m_object(object)
        , m_where(where)
        , m_error(error)
    { }

    bool fail(const QString &key, const QString &what)
    {
        *m_error = QStringLiteral("%1.%2: %3").arg(m_where, key, what);
        return false;
    }

    bool present(const QString &key) const { return m_object.contains(key); }

    // A missing key and a key of the wrong type give different messages; non-finite values are
    // refused as well.
    bool number(const QString &key, double *out)
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined())
            return fail(key, QStringLiteral("missing"));
        if (!v.isDouble())
            return fail(key, QStringLiteral("a number is needed, not %1").arg(describeJson(v)));
        if (!std::isfinite(v.toDouble()))
            return fail(key, QStringLiteral("must be a finite number"));
        *out = v.toDouble();
        return true;
    }

    // Accepts a time above 0 and up to kPresetMaxWaitSeconds inclusive: 0 is refused, 86400 is
    // accepted.
    bool seconds(const QString &key, double *out)
    {
        if (!number(key, out))
            return false;
        if (*out <= 0 || *out > kPresetMaxWaitSeconds)
            return fail(key,
                QStringLiteral("%1 s is not a time from above 0 to %2 s")
                    .arg(dvs::number(*out))
                    .arg(kPresetMaxWaitSeconds));
        return true;
    }

    bool device(const QString &key, Device *out)
    {
        const QJsonValue v = m_object.value(key);
        if (!v.isString())
            return fail(key, QStringLiteral("a device's name is needed, not %1").arg(describeJson(v)));
        if (!deviceFromName(v.toString(), out))
            return fail(key,
                QStringLiteral("unknown device \"%1\" (known: laser, probe, pulse, raman)").arg(v.toString().left(20)));
        return true;
    }

    bool boolean(const QString &key, bool *out)
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined())
            return fail(key, QStringLiteral("missing"));
        if (!v.isBool())
            return fail(key, QStringLiteral("true or false is needed, not %1").arg(describeJson(v)));
        *out = v.toBool();
        return true;
    }

    // Compares the string with the key of each known reading in turn and takes the first that
    // matches.
    bool reading(const QString &key, StatusField *out)
    {
        const QJsonValue v = m_object.value(key);
        if (!v.isString())
            return fail(key, QStringLiteral("a reading's key is needed, not %1").arg(describeJson(v)));
        for (const ReadingInfo &info : kReadings) {
            if (v.toString() == QLatin1String(info.key)) {
                *out = info.field;
                return true;
            }
        }
        return fail(key,
            QStringLiteral("unknown reading \"%1\" (the keys are those of dvs-ctl status --json)")
                .arg(v.toString().left(40)));
    }

private:
    QJsonObject m_object;
    QString m_where;
    QString *m_error;
};

bool readStep(const QJsonValue &value, const QString &where, PresetStep *out, QString *error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("%1: a step is an object, not %2").arg(where, describeJson(value));
        return false;
    }
    const QJsonObject object = value.toObject();
    const StepShape *shape = nullptr;
    // Exactly one kind key may be present; on a second one the error names both, for example "set"
    // and "wait_s".
    for (const StepShape &s : kShapes) {
        if (!object.contains(s.keys.first()))
            continue;
        if (shape) {
            *error =
                QStringLiteral("%1: one step is one of set, pump, wait_s, wait_until; this one says both %2 and %3")
                    .arg(where, shape->keys.first(), s.keys.first());
            return false;
        }
        shape = &s;
    }
    if (!shape) {
        *error = QStringLiteral("%1: says neither set, pump, wait_s nor wait_until").arg(where);
        return false;
    }
    // Every key must belong to the chosen kind: {"wait_s": 2, "lo": 1} fails with "steps[i].lo:
    // unknown key".
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!shape->keys.contains(it.key())) {
            *error = QStringLiteral("%1.%2: unknown key (a %3 step knows: %4)")
                         .arg(where, it.key(), shape->keys.first(), shape->keys.join(QStringLiteral(", ")));
            return false;
        }
    }
    StepReader r(object, where, error);
    PresetStep step;
    step.kind = shape->kind;
    switch (step.kind) {
    case PresetStep::Kind::SetPoint: {
        double mA = 0;
        if (!r.device(kSetKey, &step.device) || !r.number(kMilliampsKey, &mA))
            return false;
        const quint16 maximum = setPointMaximum(step.device);
        // The floor test refuses fractions: 120.5 floors to 120 and so fails, while 0 up to the
        // device's maximum passes.
        if (mA < 0 || mA > maximum || mA != std::floor(mA))
            return r.fail(kMilliampsKey,
                QStringLiteral("%1 is not a whole number of mA from 0 to the %2's maximum of %3")
                    .arg(number(mA), deviceName(step.device))
                    .arg(maximum));
        step.milliamps = quint16(mA);
        // An absent rate leaves the optional empty; a written 0 is stored as 0, which is kept
        // apart from absent.
        if (r.present(kRateKey)) {
            double rate = 0;
            if (!r.number(kRateKey, &rate))
                return false;
            // 0 passes as "no ramp"; any other rate must lie within kPresetMinRate to
            // kPresetMaxRate.
            if (rate != 0 && (rate < kPresetMinRate || rate > kPresetMaxRate))
                return r.fail(kRateKey,
                    QStringLiteral("%1 mA/s is no rate (0 for none, else %2 to %3)")
                        .arg(number(rate), number(kPresetMinRate), number(kPresetMaxRate)));
            step.rate = rate;
        }
        break;
    }
    case PresetStep::Kind::Pump:
        if (!r.device(kPumpKey, &step.device) || !r.boolean(kOnKey, &step.on))
            return false;
        break;
    case PresetStep::Kind::Wait:
        if (!r.seconds(kWaitKey, &step.seconds))
            return false;
        break;
    case PresetStep::Kind::WaitUntil:
        if (!r.reading(kWaitUntilKey, &step.reading) || !r.number(kLoKey, &step.lo) || !r.number(kHiKey, &step.hi) ||
            !r.seconds(kTimeoutKey, &step.seconds))
            return false;
        // lo equal to hi is allowed and asks for one exact value; only lo above hi is refused.
        if (step.lo > step.hi)
            return r.fail(kHiKey, QStringLiteral("%1 is below lo, %2").arg(number(step.hi), number(step.lo)));
        break;
    }
    *out = step;
    return true;
}

QJsonObject stepToJson(const PresetStep &step)
{
    QJsonObject o;
    switch (step.kind) {
    case PresetStep::Kind::SetPoint:
        o.insert(kSetKey, deviceName(step.device));
        o.insert(kMilliampsKey, step.milliamps);
        // Tests whether the optional holds a value, so a rate of 0 is written back and reads back
        // as 0, not as absent.
        if (step.rate)
            o.insert(kRateKey, *step.rate);
        break;
    case PresetStep::Kind::Pump:
        o.insert(kPumpKey, deviceName(step.device));
        o.insert(kOnKey, step.on);
        break;
    case PresetStep::Kind::Wait:
        o.insert(kWaitKey, step.seconds);
        break;
    case PresetStep::Kind::WaitUntil:
        o.insert(kWaitUntilKey, QLatin1String(readingInfo(step.reading).key));
        o.insert(kLoKey, step.lo);
        o.insert(kHiKey, step.hi);
        o.insert(kTimeoutKey, step.seconds);
        break;
    }
    return o;
}

} // namespace

// The factories set only their kind's fields; the others keep the struct's defaults, which
// equality ignores.
PresetStep PresetStep::setPoint(Device device, quint16 milliamps, std::optional<double> rate)
{
    PresetStep s;
    s.kind = Kind::SetPoint;
    s.device = device;
    s.milliamps = milliamps;
    s.rate = rate;
    return s;
}

PresetStep PresetStep::pump(Device device, bool on)
{
    PresetStep s;
    s.kind = Kind::Pump;
    s.device = device;
    s.on = on;
    return s;
}

PresetStep PresetStep::wait(double seconds)
{
    PresetStep s;
    s.kind = Kind::Wait;
    s.seconds = seconds;
    return s;
}

PresetStep PresetStep::waitUntil(StatusField reading, double lo, double hi, double timeoutSeconds)
{
    PresetStep s;
    s.kind = Kind::WaitUntil;
    s.reading = reading;
    s.lo = lo;
    s.hi = hi;
    s.seconds = timeoutSeconds;
    return s;
}

// Fields outside the kind are not compared, so two Wait steps of equal seconds are equal whatever
// their device. An empty rate differs from a rate of 0.
bool operator==(const PresetStep &a, const PresetStep &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case PresetStep::Kind::SetPoint:
        return a.device == b.device && a.milliamps == b.milliamps && a.rate == b.rate;
    case PresetStep::Kind::Pump:
        return a.device == b.device && a.on == b.on;
    case PresetStep::Kind::Wait:
        return a.seconds == b.seconds;
    case PresetStep::Kind::WaitUntil:
        return a.reading == b.reading && a.lo == b.lo && a.hi == b.hi && a.seconds == b.seconds;
    }
    return false;
}

bool operator==(const Preset &a, const Preset &b)
{
    return a.name == b.name && a.description == b.description && a.steps == b.steps;
}

QString describeStep(const PresetStep &step)
{
    switch (step.kind) {
    case PresetStep::Kind::SetPoint: {
        QString text = QStringLiteral("set %1 to %2 mA").arg(deviceName(step.device)).arg(step.milliamps);
        // An absent rate and a rate of 0 both read as a plain set without a ramp.
        if (step.rate && *step.rate > 0)
            text += QStringLiteral(" at %1 mA/s").arg(number(*step.rate));
        return text;
    }
    case PresetStep::Kind::Pump:
        return QStringLiteral("pump %1 %2").arg(deviceName(step.device), step.on ? "on" : "off");
    case PresetStep::Kind::Wait:
        return QStringLiteral("wait %1 s").arg(number(step.seconds));
    case PresetStep::Kind::WaitUntil:
        return QStringLiteral("wait until %1 is within %2..%3 (at most %4 s)")
            .arg(QLatin1String(readingInfo(step.reading).key), number(step.lo), number(step.hi), number(step.seconds));
    }
    return QString();
}

// Checks run in order: empty, then length, then the pattern and "..". The first character may not
// be ".", so ".hidden" fails, and "/" is outside the class; the message cuts the name to
// kPresetNameMaxLength characters.
bool isValidPresetName(const QString &name, QString *error)
{
    // Anchored whole: "$" alone would also match before a final line feed.
    static const QRegularExpression allowed(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-][A-Za-z0-9_.-]*")));
    if (name.isEmpty()) {
        *error = QStringLiteral("a preset needs a name");
        return false;
    }
    if (name.size() > kPresetNameMaxLength) {
        *error = QStringLiteral("a preset's name has at most %1 characters").arg(kPresetNameMaxLength);
        return false;
    }
    // The name becomes a file's name in a shared folder: nothing that
    // leaves the folder, hides the file or needs quoting in a shell.
    if (!allowed.match(name).hasMatch() || name.contains(QLatin1String(".."))) {
        *error = QStringLiteral("\"%1\" is no preset name (letters, digits, \"_\", \"-\" and \".\", not first, "
                                "no \"..\")")
                     .arg(name.left(kPresetNameMaxLength));
        return false;
    }
    return true;
}

bool parsePreset(const QByteArray &json, Preset *out, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON: %1 (at byte %2)").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object with \"version\", \"name\" and \"steps\"");
        return false;
    }
    // A QJsonObject holds one value per key, so a repeated key is looked for in the raw text; any
    // non-empty result refuses the whole file.
    if (const QString twice = duplicateJsonKey(json); !twice.isEmpty()) {
        *error = QStringLiteral("%1: given twice").arg(twice);
        return false;
    }
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != kVersionKey && it.key() != kNameKey && it.key() != kDescriptionKey && it.key() != kStepsKey) {
            *error = QStringLiteral("%1: unknown key (known: version, name, description, steps)").arg(it.key());
            return false;
        }
    }
    const QJsonValue version = root.value(kVersionKey);
    if (version.isUndefined()) {
        *error = QStringLiteral("version: missing (this program writes %1)").arg(kPresetFileVersion);
        return false;
    }
    // The version must be a JSON number equal to kPresetFileVersion: 1 and 1.0 pass, the string
    // "1" does not.
    if (!version.isDouble() || version.toDouble() != kPresetFileVersion) {
        *error = QStringLiteral("version: this program reads version %1, not %2")
                     .arg(kPresetFileVersion)
                     .arg(version.isDouble() ? number(version.toDouble()) : describeJson(version));
        return false;
    }
    Preset preset;
    const QJsonValue name = root.value(kNameKey);
    if (!name.isString()) {
        *error = QStringLiteral("name: a preset's name is needed, not %1").arg(describeJson(name));
        return false;
    }
    QString problem;
    if (!isValidPresetName(name.toString(), &problem)) {
        *error = QStringLiteral("name: %1").arg(problem);
        return false;
    }
    preset.name = name.toString();
    const QJsonValue description = root.value(kDescriptionKey);
    // The description is optional; when absent the preset's description stays empty.
    if (!description.isUndefined()) {
        if (!description.isString()) {
            *error = QStringLiteral("description: a text is needed, not %1").arg(describeJson(description));
            return false;
        }
        if (description.toString().size() > kDescriptionMaxLength) {
            *error = QStringLiteral("description: at most %1 characters").arg(kDescriptionMaxLength);
            return false;
        }
        preset.description = description.toString();
    }
    const QJsonValue steps = root.value(kStepsKey);
    if (!steps.isArray()) {
        *error = QStringLiteral("steps: a list of steps is needed, not %1").arg(describeJson(steps));
        return false;
    }
    const QJsonArray list = steps.toArray();
    if (list.isEmpty()) {
        *error = QStringLiteral("steps: a preset with no steps does nothing");
        return false;
    }
    if (list.size() > kPresetMaxSteps) {
        *error = QStringLiteral("steps: at most %1 steps, not %2").arg(kPresetMaxSteps).arg(list.size());
        return false;
    }
    // The index goes into the location text, so an error reads as "steps[3].mA: ...".
    for (int i = 0; i < list.size(); ++i) {
        PresetStep step;
        if (!readStep(list.at(i), QStringLiteral("steps[%1]").arg(i), &step, error))
            return false;
        preset.steps.append(step);
    }
    *out = preset;
    return true;
}

QByteArray presetToJson(const Preset &preset)
{
    QJsonArray steps;
    for (const PresetStep &step : preset.steps)
        steps.append(stepToJson(step));
    // An empty description is left out, and parsePreset then leaves it empty, so writing and
    // reading back give an equal preset.
    QJsonObject root {{kVersionKey, kPresetFileVersion}, {kNameKey, preset.name}, {kStepsKey, steps}};
    if (!preset.description.isEmpty())
        root.insert(kDescriptionKey, preset.description);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Builds the set-point steps of all devices first, each with the same rate, then one pump step per
// device. The preset is not checked here; save() checks it by reading its JSON back.
Preset presetFromState(const QString &name, const QString &description, const SetPoints &setPoints,
    const std::array<bool, kDeviceCount> &pumpsOn, std::optional<double> rate)
{
    Preset preset;
    preset.name = name;
    preset.description = description;
    for (int d = 0; d < kDeviceCount; ++d)
        preset.steps.append(PresetStep::setPoint(Device(d), setPoints[size_t(d)], rate));
    for (int d = 0; d < kDeviceCount; ++d)
        preset.steps.append(PresetStep::pump(Device(d), pumpsOn[size_t(d)]));
    return preset;
}

} // namespace dvs
