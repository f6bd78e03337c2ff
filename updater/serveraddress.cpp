// The update server's base address.
#include "serveraddress.h"

#include <QHostAddress>

bool isLoopbackUrl(const QUrl& url)
{
    const QString host = url.host();
    // "localhost" passes by name only; any other host must be a literal loop-back address, since
    // QHostAddress parses text and does not resolve names.
    if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QString chooseBaseAddress(const QString& builtIn, const QString& override, QString* note)
{
    if (note) note->clear();
    if (override.isEmpty()) return builtIn;
    // Strict parsing makes a malformed override invalid, so it is refused rather than repaired.
    const QUrl url(override, QUrl::StrictMode);
    const bool web = url.scheme() == "http" || url.scheme() == "https";
    if (url.isValid() && web && isLoopbackUrl(url)) {
        QString base = override;
        while (base.endsWith('/')) base.chop(1);
        return base;
    }
    if (note) *note = "The server address " + override + " was refused: only this machine's addresses may replace "
                      "the built-in one";
    return builtIn;
}
