// The argument list the external converter (ffmpeg) is started with.
#pragma once

#include <QStringList>

// "-nostdin", "-y", then args without the arguments this ffmpeg refuses
// (empty arguments, "-sameq") and without repeated "-nostdin" / "-y".
QStringList ConverterArguments(const QStringList& args);
