/*
 * Lists, loads and saves preset files across an ordered list of folders, of which the earlier ones
 * win when a name is in more than one. forUser() searches the user's folder before the system
 * folder, while forSystem() uses the system folder alone. Every read goes through readPresetFile,
 * which caps the file's size and puts the path in front of any error. save() writes only into the
 * first folder, and only a preset whose JSON parsePreset reads back.
 */
#include "presets/presetdirectory.h"

#include "device/filesync.h"
#include "device/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace dvs {

namespace {

const QString kSuffix = QStringLiteral(".json");
// 256 steps take some 30 kB; more is no preset file.
constexpr qint64 kMaxPresetFileBytes = 256 * 1024;

// Reads at most kMaxPresetFileBytes through readRegularFile and then parses; the path begins every
// error message.
bool readPresetFile(const QString &path, Preset *out, QString *error)
{
    QByteArray text;
    QString problem;
    if (!readRegularFile(path, kMaxPresetFileBytes, &text, &problem)) {
        *error = QStringLiteral("%1: cannot read: %2").arg(path, problem);
        return false;
    }
    if (!parsePreset(text, out, &problem)) {
        *error = QStringLiteral("%1: %2").arg(path, problem);
        return false;
    }
    return true;
}

} // namespace

PresetDirectory::PresetDirectory(const QStringList &folders)
    : m_folders(folders)
{ }

QString PresetDirectory::userFolder()
{
    // GenericConfigLocation is the user's configuration folder, such as ~/.config on Linux.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/dvs/presets");
}

QString PresetDirectory::systemFolder() { return QStringLiteral("/etc/dvs/presets"); }

PresetDirectory PresetDirectory::forUser() { return PresetDirectory({userFolder(), systemFolder()}); }

PresetDirectory PresetDirectory::forSystem() { return PresetDirectory({systemFolder()}); }

QVector<PresetDirectory::Entry> PresetDirectory::list() const
{
    QVector<Entry> entries;
    QStringList seen;
    for (const QString &folder : m_folders) {
        // Only readable regular files ending in ".json" are listed; completeBaseName keeps inner
        // dots, so "a.b.json" gives the name "a.b".
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &file : files) {
            Entry e;
            e.name = file.completeBaseName();
            e.path = file.filePath();
            // The name is claimed before the file is checked, so a broken file in an earlier
            // folder still hides a good one of the same name in a later folder.
            if (seen.contains(e.name))
                continue; // hidden by the same name in an earlier folder
            seen.append(e.name);
            Preset preset;
            QString problem;
            // A file that fails is still listed, with its error, so it is shown rather than
            // silently left out.
            if (!isValidPresetName(e.name, &problem))
                e.error = problem;
            else if (!readPresetFile(e.path, &preset, &problem))
                e.error = problem;
            else if (preset.name != e.name)
                e.error =
                    QStringLiteral("%1: name: \"%2\" in a file named for \"%3\"").arg(e.path, preset.name, e.name);
            else {
                e.description = preset.description;
                e.stepCount = int(preset.steps.size());
            }
            entries.append(e);
        }
    }
    // The final sort is by name alone, so folder order does not show in the listing.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
}

bool PresetDirectory::load(const QString &nameOrPath, Preset *out, QString *error, QString *path) const
{
    // A slash or a ".json" suffix makes the argument a path, read as given: no folder search and
    // no check that the name inside matches the file's name.
    if (nameOrPath.contains(QLatin1Char('/')) || nameOrPath.endsWith(kSuffix)) {
        if (!readPresetFile(nameOrPath, out, error))
            return false;
        if (path)
            *path = nameOrPath;
        return true;
    }
    QString problem;
    if (!isValidPresetName(nameOrPath, &problem)) {
        *error = problem;
        return false;
    }
    // The first folder that has the file decides: a broken or misnamed file there fails the load
    // instead of falling through to a later folder.
    for (const QString &folder : m_folders) {
        const QString file = QDir(folder).filePath(nameOrPath + kSuffix);
        if (!QFileInfo::exists(file))
            continue;
        Preset preset;
        if (!readPresetFile(file, &preset, error))
            return false;
        // A copied file keeps its old name inside: the name asked for
        // must be the preset that runs.
        if (preset.name != nameOrPath) {
            *error = QStringLiteral("%1: name: \"%2\" in a file named for \"%3\"").arg(file, preset.name, nameOrPath);
            return false;
        }
        *out = preset;
        // The path is optional and is written only on success.
        if (path)
            *path = file;
        return true;
    }
    *error = QStringLiteral("no preset \"%1\" in %2").arg(nameOrPath, m_folders.join(QStringLiteral(" or ")));
    return false;
}

bool PresetDirectory::save(const Preset &preset, bool replace, QString *error, QString *path) const
{
    QString problem;
    if (!isValidPresetName(preset.name, &problem)) {
        *error = problem;
        return false;
    }
    if (m_folders.isEmpty()) {
        *error = QStringLiteral("no folder to save presets in");
        return false;
    }
    // What is saved must read back: a preset built in code is checked as a
    // file would be.
    const QByteArray json = presetToJson(preset);
    Preset check;
    // Round-tripping through parsePreset applies every limit of a read file, such as step count,
    // ranges and description length, to a preset built in code.
    if (!parsePreset(json, &check, &problem)) {
        *error = QStringLiteral("preset \"%1\": %2").arg(preset.name, problem);
        return false;
    }
    const QString folder = m_folders.first();
    const QString file = QDir(folder).filePath(preset.name + kSuffix);
    if (!replace && QFileInfo::exists(file)) {
        *error = QStringLiteral("%1: a preset of that name is there already").arg(file);
        return false;
    }
    // The folder is created only after every check has passed, so a refused save leaves no new
    // folder behind.
    if (!makeFolder(folder, &problem)) {
        *error = QStringLiteral("%1: cannot create the folder: %2").arg(folder, problem);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so any
    // failure here leaves an existing preset as it was.
    QSaveFile out(file);
    // Qt 5's commit() does not see a failed flush: a full medium is checked
    // here, or a cut file would be put in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(json) != json.size() || !out.flush()) {
        *error = QStringLiteral("%1: cannot save: %2").arg(file, out.errorString());
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *error = QStringLiteral("%1: cannot save: %2").arg(file, out.errorString());
        return false;
    }
    if (path)
        *path = file;
    return true;
}

} // namespace dvs
