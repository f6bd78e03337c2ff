// The update server's base address: the built-in HTTPS address, or an
// override (for tests) that is accepted only when it names this machine.
#pragma once

#include <QString>
#include <QUrl>

// True when the URL's host is a loop-back address (127.0.0.0/8, ::1, "localhost").
bool isLoopbackUrl(const QUrl& url);

// The base address to use: `override` when it is an http(s) URL of a loop-back
// host, else `builtIn`. `note` tells why an override was refused (empty otherwise).
QString chooseBaseAddress(const QString& builtIn, const QString& override, QString* note);
