#include "converterarguments.h"

QStringList ConverterArguments(const QStringList& args)
{
    QStringList list{"-nostdin", "-y"};
    for (const QString& arg : args) {
        if (arg.isEmpty() || arg == "-sameq" || arg == "-nostdin" || arg == "-y") continue;
        list << arg;
    }
    return list;
}
