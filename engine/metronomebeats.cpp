// Where the metronome's clicks lie in its stream: a list of plans, each from a
// frame of the stream on, and the moves that follow a song's seams.
#include "metronome.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kCutFadeMs = 4;  // a click cut off by the silence before a repeat fades out
constexpr std::size_t kPlansKept = 8;
constexpr std::int64_t kNoClick = std::numeric_limits<std::int64_t>::min();
}  // namespace

Metronome::Plan Metronome::PlanAt(double newBpm, std::int64_t from, double origin, bool keepsTail) const
{
    // The beat as long as the tempo gives, fraction and all: every click is
    // placed from the plan's origin, so nothing adds up over the minutes.
    Plan plan;
    plan.from = from;
    plan.origin = origin;
    plan.framesPerBeat = calculateBeatDuration(newBpm) * soundRate / 1000.0;
    plan.bpm = newBpm;
    plan.keepsTail = keepsTail;
    return plan;
}

namespace {
// The frame where the plan's last click at or before frame f starts; kNoClick
// before its first.
template <typename Plan>
std::int64_t LastClick(const Plan& plan, std::int64_t f)
{
    if (double(f) < plan.origin || !(plan.framesPerBeat > 0.0)) return kNoClick;
    auto start = [&plan](std::int64_t k) { return std::llround(plan.origin + double(k) * plan.framesPerBeat); };
    std::int64_t k = std::int64_t((double(f) - plan.origin) / plan.framesPerBeat);
    while (k > 0 && start(k) > f) --k;
    while (start(k + 1) <= f) ++k;
    return start(k) <= f ? start(k) : kNoClick;
}

// The plan in force at frame f: the last one that starts at or before it.
template <typename Plans>
auto PlanIn(const Plans& plans, std::int64_t f)
{
    auto it = std::upper_bound(plans.begin(), plans.end(), f,
                               [](std::int64_t frame, const auto& p) { return frame < p.from; });
    return it == plans.begin() ? plans.end() : it - 1;
}
}  // namespace

std::int64_t Metronome::ClickOffset(std::int64_t f) const
{
    const std::int64_t length = clickFrames();
    const auto plan = PlanIn(plans, f);
    if (plan == plans.end()) return -1;
    const std::int64_t click = LastClick(*plan, f);
    if (click != kNoClick && f - click < length) return f - click;
    if (click == kNoClick && plan->keepsTail && plan != plans.begin()) {
        // The click of the plan before, sounding on across the change.
        const std::int64_t before = LastClick(*(plan - 1), plan->from - 1);
        if (before != kNoClick && before >= (plan - 1)->from && f - before < length) return f - before;
    }
    return -1;
}

void Metronome::Render(std::int64_t first, qint16* out, int frames) const
{
    const int channels = soundChannels;
    for (int i = 0; i < frames; ++i) {
        const std::int64_t offset = ClickOffset(first + i);
        for (int c = 0; c < channels; ++c)
            out[std::size_t(i) * channels + c] = offset >= 0 ? sound[std::size_t(offset) * channels + c] : 0;
    }
}

void Metronome::followSong(lvaudio::Handle song, std::int64_t songFrame, double newBpm)
{
    if (newBpm >= 1.0) bpm = newBpm;
    endRun();
    lvaudio::ChannelInfo info;
    if (!lvaudio::GetInfo(song, &info) || !UseRate(info.rate) || !lvaudio::FollowStream(stream, song, songFrame)) {
        leader = 0;
        startBeats();  // on its own rather than not at all
        return;
    }
    leader = song;
    plans = {PlanAt(bpm, 0, 0.0, false)};
    writeFrame = 0;
    lvaudio::Play(stream, false);
    FillAhead();
    stopRequested = false;
    start(QThread::InheritPriority);
}

void Metronome::RunFrom(const Plan& plan, int fadeFrames)
{
    writeFrame = lvaudio::PushCutAt(stream, plan.from, fadeFrames);
    if (writeFrame < 0) writeFrame = plan.from;
    plans.erase(std::remove_if(plans.begin(), plans.end(), [&plan](const Plan& p) { return p.from >= plan.from; }),
                plans.end());
    plans.push_back(plan);
    if (plans.size() > kPlansKept) plans.erase(plans.begin(), plans.end() - kPlansKept);
    FillAhead();
    stopRequested = false;
    start(QThread::InheritPriority);
}

void Metronome::restartAt(double newBpm, std::int64_t silenceAt, std::int64_t soundAt)
{
    if (!followsSong(leader) || !(newBpm >= 1.0)) return;
    const std::int64_t silence = lvaudio::FollowerFrame(stream, silenceAt);
    const std::int64_t sound = lvaudio::FollowerFrame(stream, std::max(soundAt, silenceAt));
    if (silence < 0) return;
    endRun();
    bpm = newBpm;
    // A click sounding into the silence fades out there; one that would
    // start just before it is the beat at the end of what was heard, which
    // the song does not play: it goes whole, as do those after it.
    const int fade = std::max(1, soundRate * kCutFadeMs / 1000);
    const std::int64_t offset = ClickOffset(silence);
    if (offset >= 0 && offset < fade)
        RunFrom(PlanAt(newBpm, silence - offset, double(sound), false), 0);
    else
        RunFrom(PlanAt(newBpm, silence, double(sound), false), offset >= 0 ? fade : 0);
}

void Metronome::changeTempoAt(double newBpm, std::int64_t at)
{
    if (!followsSong(leader) || !(newBpm >= 1.0)) return;
    const std::int64_t x = lvaudio::FollowerFrame(stream, at);
    if (x < 0) return;
    endRun();
    bpm = newBpm;
    Plan next = PlanAt(newBpm, x, double(x), true);
    const auto now = PlanIn(plans, x);
    if (now != plans.end()) {
        const std::int64_t click = LastClick(*now, x);
        if (click == kNoClick) {
            next.origin = std::max(now->origin, double(x));  // the first click comes where it was to come
        } else {
            // The part of the beat still to come at x lasts as long at the new tempo.
            const double done = double(x - click) / now->framesPerBeat;
            next.origin = done <= 0.0 ? double(x) : double(x) + (1.0 - std::min(done, 1.0)) * next.framesPerBeat;
        }
    }
    RunFrom(next, 0);
}
