/*
 * Builds the converter's argument lists: the caller's arguments filtered behind two fixed flags,
 * and a WMA rate cap.
 */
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

QStringList WmaRateArguments(int sourceRate)
{
    constexpr int kWmaHighestRate = 48000;
    // Exactly 48000 needs nothing; 96000 gives "-ar 48000".
    if (sourceRate <= kWmaHighestRate) return {};
    return {"-ar", QString::number(kWmaHighestRate)};
}
