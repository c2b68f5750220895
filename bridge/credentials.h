// The broker's user name and password, from a file that only the service
// may read: "user:password" on the first line (a password may hold ':').
#pragma once

#include <QString>

namespace dvs {

struct Credentials {
    QString username;
    QString password;
};

// The exit status to end with (0: read), and the reason when not 0: 78 when
// the file is missing, empty or readable or writable by others, 77 when it
// cannot be read.
int readCredentials(const QString &path, Credentials *out, QString *reason);

} // namespace dvs
