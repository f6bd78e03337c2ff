// Where the metronome's clicks lie in its stream: a list of plans, each from a
// frame of the stream on, and the moves that follow a song's seams. A plan
// places its clicks on the song's own beats, as the song is heard after the
// seam, so a change of tempo keeps them there whatever came before it.
#include "metronome.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kCutFadeMs = 4;  // a click cut off by the silence before a repeat fades out
constexpr std::size_t kPlansKept = 8;
constexpr std::int64_t kNoClick = std::numeric_limits<std::int64_t>::min();
}  // namespace

Metronome::Plan Metronome::PlanAt(std::int64_t from, double soundAt, const SongPlace& place, double beatFrame,
                                  bool keepsTail) const
{
    // The beat as long as the tempo gives, fraction and all: every click is
    // placed from the plan's origin, so nothing adds up over the minutes.
    const double timeFactor = place.timeFactor > 0.0 ? place.timeFactor : 1.0;
    Plan plan;
    plan.from = from;
    plan.bpm = place.bpm;
    plan.keepsTail = keepsTail;
    plan.framesPerBeat = calculateBeatDuration(place.bpm) * soundRate / 1000.0;
    plan.songBeat = plan.framesPerBeat / timeFactor;
    plan.beatFrame = beatFrame;
    plan.origin = soundAt;
    if (!(plan.songBeat > 0.0)) return plan;
    // The first beat of the song heard at or after soundAt (a beat less than
    // half a stream frame before it counts as there).
    const double k = std::ceil((place.songFrame - 0.5 / timeFactor - beatFrame) / plan.songBeat);
    plan.origin = soundAt + (beatFrame + k * plan.songBeat - place.songFrame) * timeFactor;
    return plan;
}

namespace {
// The frame where the plan's last click at or before frame f starts; kNoClick
// before its first.
template <typename Plan>
std::int64_t LastClick(const Plan& plan, std::int64_t f)
{
    const std::int64_t first = std::llround(plan.origin);
    if (f < first || !(plan.framesPerBeat > 0.0)) return kNoClick;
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

std::int64_t Metronome::ClickOffset(const Plans& plans, std::int64_t f) const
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

void Metronome::Render(const Plans& plans, std::int64_t first, qint16* out, int frames) const
{
    const int channels = soundChannels;
    for (int i = 0; i < frames; ++i) {
        const std::int64_t offset = ClickOffset(plans, first + i);
        for (int c = 0; c < channels; ++c)
            out[std::size_t(i) * channels + c] = offset >= 0 ? sound[std::size_t(offset) * channels + c] : 0;
    }
}

void Metronome::followSong(lvaudio::Handle song, const SongPlace& place)
{
    if (place.bpm >= 1.0) bpm = place.bpm;
    lvaudio::ChannelInfo info;
    const bool known = lvaudio::GetInfo(song, &info);
    // Beats that run at the song's rate go on in the same thread; the
    // window waits for no thread to end.
    const bool running = isRunning() && !stopRequested && known && stream && info.rate == soundRate &&
                         lvaudio::GetState(stream) >= 0;
    if (!running) endRun();
    bool follows = known && UseRate(info.rate);
    {
        std::lock_guard<std::mutex> lock(planMutex);
        interrupt = true;  // nothing of a write in progress is queued after the queue is emptied
        follows = follows && lvaudio::FollowStream(stream, song, place.at);
        if (follows) {
            plans = {PlanAt(0, 0.0, place, place.songFrame, false)};
            writeFrame = 0;
            FillAhead(running ? kSeamLeadSeconds : kStartLeadSeconds);
            ++planSerial;
        }
    }
    if (!follows) {
        endRun();
        leader = 0;
        startBeats();  // on its own rather than not at all
        return;
    }
    leader = song;
    lvaudio::Play(stream, false);
    if (running) return;
    stopRequested = false;
    start(QThread::InheritPriority);
}

void Metronome::RunFrom(const Plan& plan, int fadeFrames)
{
    {
        std::lock_guard<std::mutex> lock(planMutex);
        interrupt = true;  // before the cut, so that no write of the thread lands after it
        writeFrame = lvaudio::PushCutAt(stream, plan.from, fadeFrames);
        if (writeFrame < 0) writeFrame = plan.from;
        plans.erase(std::remove_if(plans.begin(), plans.end(), [&plan](const Plan& p) { return p.from >= plan.from; }),
                    plans.end());
        plans.push_back(plan);
        if (plans.size() > kPlansKept) plans.erase(plans.begin(), plans.end() - kPlansKept);
        FillAhead(kSeamLeadSeconds);
        ++planSerial;
    }
    if (isRunning()) return;
    stopRequested = false;
    start(QThread::InheritPriority);
}

void Metronome::restartAt(std::int64_t silenceAt, const SongPlace& place)
{
    if (!followsSong(leader) || !(place.bpm >= 1.0)) return;
    const std::int64_t silence = lvaudio::FollowerFrame(stream, silenceAt);
    const std::int64_t sound = lvaudio::FollowerFrame(stream, std::max(place.at, silenceAt));
    if (silence < 0) return;
    bpm = place.bpm;
    // A click sounding into the silence fades out there; one that would
    // start just before it is the beat at the end of what was heard, which
    // the song does not play: it goes whole, as do those after it.
    const int fade = std::max(1, soundRate * kCutFadeMs / 1000);
    const std::int64_t offset = ClickOffset(plans, silence);
    if (offset >= 0 && offset < fade)
        RunFrom(PlanAt(silence - offset, double(sound), place, place.songFrame, false), 0);
    else
        RunFrom(PlanAt(silence, double(sound), place, place.songFrame, false), offset >= 0 ? fade : 0);
}

void Metronome::changeTempoAt(const SongPlace& place)
{
    if (!followsSong(leader) || !(place.bpm >= 1.0)) return;
    const std::int64_t x = lvaudio::FollowerFrame(stream, place.at);
    if (x < 0) return;
    bpm = place.bpm;
    // The song's beats as the plan in force at x has them.
    const double songBeat = PlanAt(x, double(x), place, place.songFrame, true).songBeat;
    double beatFrame = place.songFrame;
    const auto now = PlanIn(plans, x);
    if (now != plans.end() && now->songBeat > 0.0) {
        if (std::fabs(songBeat - now->songBeat) <= 1e-9 * now->songBeat) {
            beatFrame = now->beatFrame;
        } else {
            // Another beat of the song (its BPM changed): the part of the
            // beat in progress still to come keeps its share of the new one.
            const double beats = (place.songFrame - now->beatFrame) / now->songBeat;
            beatFrame = place.songFrame - (beats - std::floor(beats)) * songBeat;
        }
    }
    RunFrom(PlanAt(x, double(x), place, beatFrame, true), 0);
}
