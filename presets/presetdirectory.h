// Where presets live: one JSON file per preset, named after it, in a folder
// of the user's (~/.config/dvs/presets/ on Linux) and one of the system's
// (/etc/dvs/presets/, which the bridge reads). Listing, loading by name or
// by path, and saving atomically.
#pragma once

#include "presets/preset.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace dvs {

class PresetDirectory
{
public:
    // The folders searched in order (a name found in an earlier one hides
    // the same name further on); presets are saved into the first.
    explicit PresetDirectory(const QStringList &folders);

    // The user's folder, then the system's: the panel and dvs-ctl.
    static PresetDirectory forUser();
    // The system's folder alone: the bridge, a service without a user.
    static PresetDirectory forSystem();
    static QString userFolder();   // ~/.config/dvs/presets on Linux
    static QString systemFolder(); // /etc/dvs/presets

    const QStringList &folders() const { return m_folders; }

    struct Entry {
        QString name; // from the file's name
        QString path;
        QString description; // empty when the file is refused
        int stepCount = 0;
        QString error; // why the file is refused; empty when it reads
    };
    // Every "*.json" in the folders, by name; a file that does not read is
    // listed with its error (a listing must show what would be refused).
    QVector<Entry> list() const;

    // `nameOrPath` is a path when it holds a "/" or ends in ".json" (read
    // as it is), else a name looked up in the folders. False with *error
    // naming the file and the field, or saying where it was looked for.
    bool load(const QString &nameOrPath, Preset *out, QString *error, QString *path = nullptr) const;

    // Writes the preset to <first folder>/<name>.json through QSaveFile
    // (creating the folder); an existing file is replaced only when
    // `replace`. *path gets the file's path.
    bool save(const Preset &preset, bool replace, QString *error, QString *path = nullptr) const;

private:
    QStringList m_folders;
};

} // namespace dvs
