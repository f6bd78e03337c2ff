// Version texts of the main program: "major.minor.build".
//
// The version recorded in the settings file is read leniently (anything
// without three fields counts as "0.0.9"); the version the update server
// offers is read strictly, because its text names a download folder.
#pragma once

#include <QByteArray>
#include <QString>

struct UpdateVersion {
    int major = 0;
    int minor = 0;
    int build = 9;
    QString text = "0.0.9";   // rebuilt from the numbers, never the raw input
    int number = 9;           // major * 100^2 + minor * 100 + build (for the log)
};

// Lenient parse of a recorded version ("0.0.9" when it has fewer than three fields).
UpdateVersion versionParse(const QString& text);

// Strict parse of the server's version file: trimmed, three fields of 1 to 4
// digits. Returns false (and leaves `out` alone) for anything else.
bool versionFromServer(const QByteArray& body, UpdateVersion& out);

// True when `offered` is a later build than `installed`, field by field.
bool versionNewer(const UpdateVersion& offered, const UpdateVersion& installed);
