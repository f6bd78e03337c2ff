// The library's interface: six plain functions around StretchInstance.
#include "stretch.h"

#include <cstdio>
#include <memory>
#include <new>

#include "stretchcore.h"

// The core is owned through unique_ptr, so StretchRelease's delete frees it too.
struct StretchInstance {
    std::unique_ptr<StretchCore> core;
    StretchInputCallback callback = nullptr;
    void* userData = nullptr;
    int lambda = 0;
    int quality = 0;
    int channels = 0;
    float sampleRate = 0.0f;
};

StretchInstance* StretchCreate(int lambda, int quality, int channels, float sampleRate,
                               StretchInputCallback readCallback, void* userData)
{
    // The negated test also refuses NaN, which fails every comparison.
    if (!(sampleRate > 0.0f) || sampleRate > 96000.0f || sampleRate < 8000.0f) {
        std::printf("!!! STRETCH ERROR: Sample rate outside supported range\n");
        return nullptr;
    }
    if (channels > 2 || channels < 1) {
        std::printf("!!! STRETCH ERROR: Number of channels outside supported range\n");
        return nullptr;
    }
    // nothrow new and the caught bad_alloc turn allocation failure into a null return instead of
    // an exception.
    std::unique_ptr<StretchInstance> instance(new (std::nothrow) StretchInstance);
    if (!instance) return nullptr;
    try {
        instance->core = std::make_unique<StretchCore>(channels, sampleRate, quality);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    instance->callback = readCallback;
    instance->userData = userData;
    instance->lambda = lambda;
    instance->quality = quality;
    instance->channels = channels;
    instance->sampleRate = sampleRate;
    StretchCore& core = *instance->core;
    // Configure runs before Init, and Reset(true) and ComputeReadOffsets after it, so the first
    // Process starts from cleared history.
    core.Configure(lambda, quality);
    // An instance that cannot initialise fully is never handed out.
    if (core.Init(readCallback) != 0) return nullptr;
    core.Reset(true);
    core.ComputeReadOffsets();
    // Ownership passes to the caller only here; every earlier return lets unique_ptr delete the
    // partly built instance.
    return instance.release();
}

int StretchProcess(float** outputBuffers, int frames, StretchInstance* instance)
{
    // A null instance gives 0, the same as exhausted input, while a missing core gives
    // kStretchErrorNoCore.
    if (!instance) return 0;
    if (!instance->core) return kStretchErrorNoCore;
    return instance->core->Process(outputBuffers, frames, instance->userData);
}

int StretchSetPropertyValue(int id, double value, StretchInstance* instance)
{
    if (!instance) return 0;
    if (!instance->core || !instance->core->IsInitialised()) return kStretchErrorNoCore;
    int result = instance->core->SetProperty(id, value);
    // Read offsets are recomputed after every set, also when SetProperty returns an error.
    instance->core->ComputeReadOffsets();
    return result;
}

double StretchGetPropertyValue(int id, StretchInstance* instance)
{
    if (!instance) return 0.0;
    if (!instance->core || !instance->core->IsInitialised()) return -5.0;
    return instance->core->GetProperty(id);
}

void StretchResetState(int clearHistory, StretchInstance* instance)
{
    // Any nonzero clearHistory counts as a full reset.
    if (!instance || !instance->core) return;
    instance->core->Reset(clearHistory != 0);
}

void StretchRelease(StretchInstance* instance)
{
    delete instance;
}
