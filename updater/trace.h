// The updater's log lines, in the main program's form: source file, line,
// qualified function and ":" with a text; errors begin "!!! ERROR: ".
#pragma once

#include <QDebug>

#define LV_TRACE(text) qDebug().noquote() << QString(__FILE__).section(QLatin1Char('/'), -1) << __LINE__ << Q_FUNC_INFO << ":" << (text)
#define LV_ERROR(text) qCritical().noquote() << "!!! ERROR:" << (text)
