/*
 * Builds and runs a local mosquitto broker for the bridge tests. The constructor makes keys and
 * certificates with openssl, then an ACL, a password file and a config inside m_dir, and sets
 * m_ready only if every step succeeded; any failing step leaves its message in m_error and returns
 * early. start() runs the broker on that config and waits until each of its five loopback
 * listeners accepts a connection. The listeners are plain, TLS, TLS requiring a client
 * certificate, and two TLS ones whose certificates carry a wrong name or have expired. stop(),
 * which the destructor calls, ends the process and keeps its output for log().
 */
#include "testbroker.h"

#include "tests/support/ser2netserver.h" // freeLoopbackPort

#include <QElapsedTimer>
#include <QFile>
#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Probes a loopback TCP port and closes the socket either way; start() polls it until the broker
// listens.
bool listens(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// Each password is derived from the user name, so the password file and credentialsFile agree
// without a stored table.
QString TestBroker::passwordOf(const QString &user) { return user + QStringLiteral("-secret"); }

TestBroker::TestBroker(const QStringList &modules)
{
    // Started as root, mosquitto drops to the user "mosquitto": everything it
    // reads must be readable by others, and its database folder writable.
    QFile::setPermissions(m_dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
            QFile::ExeGroup);
    // Arguments shared by every request: a new P-256 elliptic-curve key with no passphrase
    // (-nodes).
    const QString ec = QStringLiteral("ec");
    const QStringList key {QStringLiteral("-newkey"), ec, QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The order matters: both CAs must exist before anything is signed with them. The first CA
    // signs the server, wrong-name, expired and client certificates; the second signs only
    // other-client, whose CA the broker's cafile does not name. The first failing step stops the
    // chain through ||, so m_error keeps its message.
    if (!run(QStringLiteral("openssl"),
            QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + key +
                QStringList {QStringLiteral("-keyout"), path("ca.key"), QStringLiteral("-out"), caFile(),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=dvs test CA")}) ||
        !run(QStringLiteral("openssl"),
            QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + key +
                QStringList {QStringLiteral("-keyout"), path("other-ca.key"), QStringLiteral("-out"), otherCaFile(),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=another CA")}) ||
        !run(QStringLiteral("openssl"),
            QStringList {QStringLiteral("req")} + key +
                QStringList {QStringLiteral("-keyout"), path("server.key"), QStringLiteral("-out"), path("server.csr"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=localhost")}) ||
        !writeFile(QStringLiteral("server.ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n") ||
        !run(QStringLiteral("openssl"),
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path("server.csr"),
                QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"), path("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), path("server.crt"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), path("server.ext")}) ||
        !makeServerCertificate(QStringLiteral("wrong-name"), "DNS:broker.other.example", QStringLiteral("2")) ||
        !makeServerCertificate(QStringLiteral("expired"), "IP:127.0.0.1,DNS:localhost", QStringLiteral("-1")) ||
        !makeClientCertificate(QStringLiteral("client"), caFile(), path("ca.key")) ||
        !makeClientCertificate(QStringLiteral("other-client"), otherCaFile(), path("other-ca.key")))
        return;

    // The operator reads all of dvs/ but writes only to topics with cmd as the third level, after
    // two single-level wildcards; the viewer only reads.
    QByteArray acl = "# The operator may command every module and read everything.\n"
                     "user operator\n"
                     "topic read dvs/#\n"
                     "topic write dvs/+/+/cmd/#\n"
                     "\n"
                     "# The viewer only reads.\n"
                     "user viewer\n"
                     "topic read dvs/#\n";
    QStringList users {QStringLiteral("operator"), QStringLiteral("viewer")};
    for (const QString &m : modules) {
        // Each bridge gets the base dvs/<kSite>/<module>/. A bridge for module m1 may write
        // dvs/<kSite>/m1/status and the other listed topics, and read only its own cmd/#.
        const QByteArray base = QByteArray("dvs/") + kSite + '/' + m.toUtf8() + '/';
        acl += "\n# The bridge of module " + m.toUtf8() + ": its own topics, its own commands.\n";
        acl += "user bridge-" + m.toUtf8() + '\n';
        for (const char *t :
            {"status", "meta", "readings", "setpoints", "dropped", "alarms", "alarms/active", "reply/#"})
            acl += "topic write " + base + t + '\n';
        acl += "topic read " + base + "cmd/#\n";
        users << QStringLiteral("bridge-") + m;
    }
    if (!writeFile(QStringLiteral("acl"), acl))
        return;
    // -c creates a new password file, so it goes only to the first user, and later users are added
    // to that file; -b takes the password from the command line.
    bool first = true;
    for (const QString &u : users) {
        QStringList args {QStringLiteral("-b"), path("passwd"), u, passwordOf(u)};
        if (first)
            args.prepend(QStringLiteral("-c"));
        first = false;
        if (!run(QStringLiteral("mosquitto_passwd"), args))
            return;
    }
    QDir().mkpath(path("db"));
    QFile::setPermissions(path("db"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther |
            QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    // Read rights for others go only to files the config names. The client certificates and the
    // other CA's files are not named, so they keep the rights openssl gave them.
    for (const char *f : {"passwd", "acl", "server.key", "server.crt", "ca.crt", "wrong-name.key", "wrong-name.crt",
             "expired.key", "expired.crt"})
        QFile::setPermissions(path(f), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);

    // Nothing binds the chosen ports here, so a later draw can repeat an earlier one; each port is
    // redrawn until it differs from those already taken.
    m_plainPort = freeLoopbackPort();
    m_tlsPort = freeLoopbackPort();
    while (m_tlsPort == m_plainPort)
        m_tlsPort = freeLoopbackPort();
    m_clientCertPort = freeLoopbackPort();
    while (m_clientCertPort == m_plainPort || m_clientCertPort == m_tlsPort)
        m_clientCertPort = freeLoopbackPort();
    // Each listener a port of its own.
    QList<int> taken {m_plainPort, m_tlsPort, m_clientCertPort};
    // The same rule for the last two ports, with taken growing so that each new port is checked
    // against all earlier ones.
    for (int *port : {&m_wrongNamePort, &m_expiredPort}) {
        do
            *port = freeLoopbackPort();
        while (taken.contains(*port));
        taken << *port;
    }
    // per_listener_settings false makes the password and ACL files apply to every listener. %6,
    // the CA, appears in each TLS block, and the third block adds require_certificate. Each .arg
    // call fills the lowest markers still present: the first fills %1 to %3, then m_plainPort
    // fills %4, and so on up to %15.
    const QString config = QStringLiteral("per_listener_settings false\n"
                                          "allow_anonymous false\n"
                                          "password_file %1\n"
                                          "acl_file %2\n"
                                          "persistence true\n"
                                          "persistence_location %3/\n"
                                          "log_dest stderr\n"
                                          "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
                                          "listener %4 127.0.0.1\n"
                                          "listener %5 127.0.0.1\n"
                                          "cafile %6\ncertfile %7\nkeyfile %8\n"
                                          "listener %9 127.0.0.1\n"
                                          "cafile %6\ncertfile %7\nkeyfile %8\n"
                                          "require_certificate true\n"
                                          "listener %10 127.0.0.1\n"
                                          "cafile %6\ncertfile %11\nkeyfile %12\n"
                                          "listener %13 127.0.0.1\n"
                                          "cafile %6\ncertfile %14\nkeyfile %15\n")
                               .arg(path("passwd"), path("acl"), path("db"))
                               .arg(m_plainPort)
                               .arg(m_tlsPort)
                               .arg(caFile(), path("server.crt"), path("server.key"))
                               .arg(m_clientCertPort)
                               .arg(m_wrongNamePort)
                               .arg(path("wrong-name.crt"), path("wrong-name.key"))
                               .arg(m_expiredPort)
                               .arg(path("expired.crt"), path("expired.key"));
    if (!writeFile(QStringLiteral("mosquitto.conf"), config.toUtf8()))
        return;
    QFile::setPermissions(
        path("mosquitto.conf"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    // Set last: start() refuses to run unless every step above succeeded.
    m_ready = true;
}

TestBroker::~TestBroker() { stop(); }

// Runs a tool to completion within 30 s. A timeout, a crash or a non-zero exit all count as
// failure, and with merged channels m_error gets both output streams.
bool TestBroker::run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("%1 %2 failed: %3")
                      .arg(program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// A client certificate with its key, signed by the given CA.
bool TestBroker::makeClientCertificate(const QString &name, const QString &ca, const QString &caKey)
{
    // Makes a new key and a request with CN set to the name, then signs it with the given CA for
    // two days; signing runs only if the request succeeded.
    return run(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   path(name + QStringLiteral(".key")), QStringLiteral("-out"), path(name + QStringLiteral(".csr")),
                   QStringLiteral("-subj"), QStringLiteral("/CN=") + name}) &&
        run(QStringLiteral("openssl"),
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path(name + QStringLiteral(".csr")),
                QStringLiteral("-CA"), ca, QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"),
                QStringLiteral("-out"), path(name + QStringLiteral(".crt")), QStringLiteral("-days"),
                QStringLiteral("2")});
}

// A server certificate signed by the CA, for the names given, valid from now
// for `days` (-1: it expired a day before it was made).
bool TestBroker::makeServerCertificate(const QString &name, const QByteArray &altNames, const QString &days)
{
    // The .ext file is written between request and signing because -extfile reads it at signing
    // time, carrying altNames into the certificate.
    return run(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   path(name + QStringLiteral(".key")), QStringLiteral("-out"), path(name + QStringLiteral(".csr")),
                   QStringLiteral("-subj"), QStringLiteral("/CN=") + name}) &&
        writeFile(name + QStringLiteral(".ext"), "subjectAltName=" + altNames + '\n') &&
        run(QStringLiteral("openssl"),
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path(name + QStringLiteral(".csr")),
                QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"), path("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), path(name + QStringLiteral(".crt")),
                QStringLiteral("-days"), days, QStringLiteral("-extfile"), path(name + QStringLiteral(".ext"))});
}

// Writes into the object's folder; a failed open and a short write both count as failure and set
// m_error.
bool TestBroker::writeFile(const QString &name, const QByteArray &contents)
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size()) {
        m_error = QStringLiteral("cannot write %1").arg(f.fileName());
        return false;
    }
    return true;
}

// Refuses to start if the constructor did not finish.
bool TestBroker::start()
{
    if (!m_ready)
        return false;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(MOSQUITTO_PROGRAM), {QStringLiteral("-c"), path("mosquitto.conf")});
    if (!m_process.waitForStarted(10000))
        return false;
    // Listening once both ports take a connection.
    QElapsedTimer t;
    t.start();
    // One timer covers all five ports, so 20 s is the total wait, not a wait per port. The loop
    // also gives up as soon as the broker exits, and waitForReadyRead(50) is the pause between
    // probes.
    for (int port : {m_plainPort, m_tlsPort, m_clientCertPort, m_wrongNamePort, m_expiredPort}) {
        while (!listens(port)) {
            if (t.elapsed() > 20000 || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
        }
    }
    return true;
}

void TestBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the broker to end and kills it if it has not ended after 10 s; its remaining output is
    // added to m_log so log() still has it after the process is gone.
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(2000);
    m_log += QString::fromLocal8Bit(m_process.readAll());
}

QString TestBroker::log()
{
    // Adds whatever the broker wrote since the last read, so repeated calls build up the log
    // rather than lose output.
    m_log += QString::fromLocal8Bit(m_process.readAll());
    return m_log;
}

// Writes a user:password file that only the owner can read, and returns its path. With no password
// given, the user's derived one is used and the file is credentials-<user>. With a password given,
// the name gets -x, so credentialsFile("viewer", "nope") writes credentials-viewer-x and does not
// overwrite the file holding the derived password.
QString TestBroker::credentialsFile(const QString &user, const QString &password)
{
    const QString name =
        QStringLiteral("credentials-%1").arg(user) + (password.isEmpty() ? QString() : QStringLiteral("-x"));
    writeFile(name, (user + QLatin1Char(':') + (password.isEmpty() ? passwordOf(user) : password)).toUtf8());
    QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner);
    return path(name);
}
