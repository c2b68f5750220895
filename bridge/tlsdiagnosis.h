// Why the broker's certificate did not verify, in words an operator can act
// on. libmosquitto says only "certificate verify failed" for every cause; a
// second handshake of our own, which verifies the same way but finishes,
// reads OpenSSL's verdict and the certificate itself: a name that does not
// match (with both names), an expiry (with its date), a CA that did not sign
// it (with its issuer).
#pragma once

#include <QString>

namespace dvs {

// `caFile` empty: the system's authorities. Blocks for at most `timeoutMs`
// (meant for a broker refused once at start). Empty when no handshake could
// be made or the certificate verifies after all.
QString diagnoseBrokerCertificate(const QString &host, int port, const QString &caFile, int timeoutMs = 5000);

} // namespace dvs
