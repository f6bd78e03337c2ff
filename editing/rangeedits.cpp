#include "rangeedits.h"

#include "audioedit.h"

namespace rangeedit {

AudioEditResult Silence(const QString& source, const QString& destination, const EditRange& r)
{
    return ApplyGainToRange(source, destination, 0.0, r.first, r.last, r.channel);
}

AudioEditResult FadeIn(const QString& source, const QString& destination, const EditRange& r)
{
    return FadeInRange(source, destination, r.first, r.last - 1, r.channel);
}

AudioEditResult FadeOut(const QString& source, const QString& destination, const EditRange& r)
{
    return FadeOutRange(source, destination, r.first, r.last - 1, r.channel);
}

AudioEditResult Delete(const QString& source, const QString& destination, const EditRange& r)
{
    return DeleteRange(source, destination, r.first, r.last - 1, r.channel);
}

RangeWrite Gain(double gain)
{
    return [gain](const QString& source, const QString& destination, const EditRange& r) {
        return ApplyGainToRange(source, destination, gain, r.first, r.last, r.channel);
    };
}

}  // namespace rangeedit
