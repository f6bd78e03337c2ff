// One marker: a named point in the song.
#pragma once

#include <QString>

struct MarkerRecord {
    QString label;
    double position = 0;  // seconds
};
