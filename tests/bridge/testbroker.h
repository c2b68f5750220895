// A real Mosquitto for the bridge's tests, on free loopback ports: a plain
// listener, a TLS one (a CA and a server certificate for 127.0.0.1 made
// with openssl, and a second CA that signed nothing of it) and a TLS one that
// wants a client certificate signed by the CA (one made for the clients, and
// one that the second CA signed), two TLS ones whose certificates do not
// verify for other reasons (another host name, expired), no anonymous
// clients, a password file made with mosquitto_passwd and an ACL in which
// each module's bridge writes only its own topics and reads only its own
// cmd/, the operator writes cmd/ and the viewer only reads. Persistence is
// on, so that a subscriber's session outlives a restart of the broker.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TestBroker
{
public:
    static constexpr char kSite[] = "plant";

    // One bridge user ("bridge-MODULE", password "MODULE-secret") per module.
    explicit TestBroker(const QStringList &modules);
    ~TestBroker();

    bool isReady() const { return m_ready; } // the files were made
    QString setupError() const { return m_error; }

    bool start(); // and wait until it listens
    void stop();  // SIGTERM, as a service manager stops it
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString log();

    int plainPort() const { return m_plainPort; }
    int tlsPort() const { return m_tlsPort; }
    int clientCertPort() const { return m_clientCertPort; } // TLS, a client certificate required
    int wrongNamePort() const { return m_wrongNamePort; }   // TLS, a certificate for broker.other.example
    int expiredPort() const { return m_expiredPort; }       // TLS, a certificate that expired yesterday
    QString caFile() const { return path(QStringLiteral("ca.crt")); }
    QString otherCaFile() const { return path(QStringLiteral("other-ca.crt")); }

    QString dir() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    static QString passwordOf(const QString &user);
    // A file "user:password" readable by its owner only, as the bridge wants it.
    QString credentialsFile(const QString &user, const QString &password = {});

private:
    bool run(const QString &program, const QStringList &arguments);
    bool writeFile(const QString &name, const QByteArray &contents);
    bool makeClientCertificate(const QString &name, const QString &ca, const QString &caKey);
    bool makeServerCertificate(const QString &name, const QByteArray &altNames, const QString &days);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_plainPort = 0;
    int m_tlsPort = 0;
    int m_clientCertPort = 0;
    int m_wrongNamePort = 0;
    int m_expiredPort = 0;
    bool m_ready = false;
    QString m_error;
    QString m_log;
};
