/*
 * Explains why a broker's TLS certificate failed to verify by making a separate handshake with
 * OpenSSL. diagnoseBrokerCertificate loads the CA file or the system authorities and opens a
 * socket through connectTo, whose timeout bounds the wait. It sets the host name or IP to check
 * and completes the handshake without aborting on a bad certificate. It then reads the peer
 * certificate and the verify result and turns the common verdicts into a sentence built with date,
 * nameText and namesOf. A failed setup or a certificate that verifies yields an empty string, and
 * Closer lets unique_ptr free each OpenSSL and getaddrinfo object on every return path.
 */
#include "bridge/tlsdiagnosis.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace dvs {

namespace {

// One overload per owned type, so a single deleter type serves every unique_ptr in this file.
struct Closer {
    void operator()(SSL_CTX *p) const { SSL_CTX_free(p); }
    void operator()(SSL *p) const { SSL_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(addrinfo *p) const { freeaddrinfo(p); }
};

// Returns a connected socket descriptor or -1, trying each resolved address in turn and closing
// those that fail; the caller must close the descriptor it gets.
int connectTo(const QByteArray &host, int port, int timeoutMs)
{
    // The family is left zero (unspecified), so both IPv4 and IPv6 results are tried.
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    std::unique_ptr<addrinfo, Closer> list(found);
    // Split into seconds and microseconds: 5000 ms gives {5, 0}, 1500 ms gives {1, 500000}; these
    // receive and send timeouts bound the handshake's reads and writes.
    timeval tv {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    for (addrinfo *a = found; a; a = a->ai_next) {
        // SOCK_CLOEXEC keeps the descriptor from passing into child processes started by exec.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

QString date(const ASN1_TIME *t)
{
    std::tm tm {};
    // A null time, or one OpenSSL cannot convert, gives a placeholder instead of a date.
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return QStringLiteral("(no date)");
    char text[32];
    // With a four-digit year the text is 23 characters, well within the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return QString::fromLatin1(text);
}

QString nameText(const X509_NAME *name)
{
    // Only the first common-name entry is used; -1 starts the search at the beginning of the name.
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (at < 0)
        return QStringLiteral("(no common name)");
    const ASN1_STRING *s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
    return QString::fromUtf8(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
}

// The names a certificate is for: its DNS names and addresses, else its common name.
QStringList namesOf(X509 *cert)
{
    QStringList names;
    // The decoded extension is a newly allocated list, or null when the certificate has none; the
    // loop condition covers the null case.
    auto *alt = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; alt && i < sk_GENERAL_NAME_num(alt); ++i) {
        const GENERAL_NAME *g = sk_GENERAL_NAME_value(alt, i);
        if (g->type == GEN_DNS) {
            names << QString::fromUtf8(
                reinterpret_cast<const char *>(ASN1_STRING_get0_data(g->d.dNSName)), ASN1_STRING_length(g->d.dNSName));
        } else if (g->type == GEN_IPADD) {
            const ASN1_OCTET_STRING *ip = g->d.iPAddress;
            const unsigned char *b = ASN1_STRING_get0_data(ip);
            // Four bytes is an IPv4 address, written dotted; any other length is reported only
            // generically.
            if (ASN1_STRING_length(ip) == 4)
                names << QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
            else
                names << QStringLiteral("an IPv6 address");
        }
    }
    // The decoded list is owned here and is freed once its names have been copied into QStrings.
    GENERAL_NAMES_free(alt);
    // With no DNS or IP entries, the subject's common name is used instead.
    if (names.isEmpty())
        names << nameText(X509_get_subject_name(cert));
    return names;
}

} // namespace

QString diagnoseBrokerCertificate(const QString &host, int port, const QString &caFile, int timeoutMs)
{
    // Each early return below yields an empty string, meaning no diagnosis could be made.
    std::unique_ptr<SSL_CTX, Closer> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx)
        return {};
    const QByteArray ca = caFile.toUtf8(), hostName = host.toUtf8();
    // An empty caFile selects the system's default verify paths; on failure the error queue is
    // cleared so the stale error does not surface in a later OpenSSL call on this thread.
    if (ca.isEmpty() ? SSL_CTX_set_default_verify_paths(ctx.get()) != 1
                     : SSL_CTX_load_verify_locations(ctx.get(), ca.constData(), nullptr) != 1) {
        ERR_clear_error();
        return {};
    }
    // Verified as libmosquitto verifies, but the handshake goes on to its
    // end whatever the verdict, so that the verdict and the certificate can be read.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    std::unique_ptr<SSL, Closer> ssl(SSL_new(ctx.get()));
    const int fd = connectTo(hostName, port, timeoutMs);
    // The descriptor is closed by hand because no SSL object holds it yet; the SSL object itself
    // is released by its unique_ptr.
    if (!ssl || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    X509_VERIFY_PARAM *param = SSL_get0_param(ssl.get());
    // An IP literal is checked as an address; if hostName does not parse as one, it is checked as
    // a DNS name and also sent as SNI.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, hostName.constData()) != 1) {
        ERR_clear_error();
        X509_VERIFY_PARAM_set1_host(param, hostName.constData(), 0);
        SSL_set_tlsext_host_name(ssl.get(), hostName.constData());
    }
    SSL_set_fd(ssl.get(), fd);
    const int handshake = SSL_connect(ssl.get());
    // The get1 call adds a reference, which the unique_ptr's X509_free releases.
    std::unique_ptr<X509, Closer> cert(SSL_get1_peer_certificate(ssl.get()));
    // Under SSL_VERIFY_NONE the handshake completes even on a bad chain, but the verification
    // result is still recorded and can be read here.
    const long verdict = SSL_get_verify_result(ssl.get());
    // A shutdown is sent only after a completed handshake; the socket is closed either way.
    if (handshake == 1)
        SSL_shutdown(ssl.get());
    ::close(fd);
    ERR_clear_error();
    // No certificate, or one that verifies, leaves nothing to explain.
    if (!cert || verdict == X509_V_OK)
        return {};

    const QString subject = nameText(X509_get_subject_name(cert.get()));
    switch (verdict) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("the broker's certificate is for %1, not for %2 (the host of --broker)")
            .arg(namesOf(cert.get()).join(QStringLiteral(", ")), host);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("the broker's certificate (%1) expired on %2")
            .arg(subject, date(X509_get0_notAfter(cert.get())));
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("the broker's certificate (%1) is valid only from %2: is this host's clock right?")
            .arg(subject, date(X509_get0_notBefore(cert.get())));
    // Chain and signature failures all point to a missing or wrong CA, so the message depends on
    // whether --ca was given and names the certificate's issuer.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        return caFile.isEmpty()
            ? QStringLiteral("the broker's certificate (%1, issued by %2) is signed by none of the system's "
                             "authorities: no --ca was given; name the CA that signed it with --ca")
                  .arg(subject, nameText(X509_get_issuer_name(cert.get())))
            : QStringLiteral("the broker's certificate (%1, issued by %2) is not signed by the CA in %3")
                  .arg(subject, nameText(X509_get_issuer_name(cert.get())), caFile);
    // Any other verdict falls back to OpenSSL's own text for that error code.
    default:
        return QStringLiteral("the broker's certificate (%1) does not verify: %2")
            .arg(subject, QString::fromUtf8(X509_verify_cert_error_string(verdict)));
    }
}

} // namespace dvs
