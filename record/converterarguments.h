// The argument list the external converter (ffmpeg) is started with.
#pragma once

#include <QStringList>

// "-nostdin", "-y", then args without the arguments this ffmpeg refuses
// (empty arguments, "-sameq") and without repeated "-nostdin" / "-y".
QStringList ConverterArguments(const QStringList& args);

// The rate a WMA encoding of audio at sourceRate gets: the converter's WMA
// encoder takes at most 48000 Hz, so a higher rate is resampled to 48000
// ("-ar 48000"); lower rates need nothing.
QStringList WmaRateArguments(int sourceRate);
