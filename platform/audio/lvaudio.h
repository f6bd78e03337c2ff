// lvaudio - the program's audio layer on Linux.
//
// One small C++ API for everything that plays, decodes or records sound:
//
//  * Device.  InitDevice(rate) opens the default output through SDL2 (callback
//    mode, 32-bit float stereo, a buffer of about 1024 frames).  When no device
//    can be opened it returns false with LastError() set, and the layer runs a
//    null output instead: streams still play (into nothing, at real-time pace),
//    so the program goes on.  Version() gives the layer's version; LastError()
//    and ErrorText() the code of the last failed call on this thread.
//
//  * Handles.  Every stream is a Handle (32-bit, 0 = none) that carries a
//    generation: a handle used after Free() fails harmlessly with ErrHandle.
//    All calls are thread-safe.  Units are frames (one sample per channel);
//    byte positions are the caller's business (frames * channels * bytes).
//
//  * Decode streams.  OpenDecoder(path) opens a file for reading only (no
//    device needed, so probing a file never touches the output).  WAV (8/16/
//    24/32-bit, float), AIFF, FLAC, OGG and MP3 come through libsndfile; AAC,
//    M4A, AC3, WMA and video soundtracks through FFmpeg's libraries; MIDI is
//    rendered with FluidSynth (sound font: SetDefaultSoundFont, or per open)
//    as it is read, up to its last event plus kMidiReleaseSeconds.
//    Read() delivers interleaved 32-bit float (ReadInt16() 16-bit), Length()
//    is exact, Seek(frame) is sample-exact, GetInfo() gives rate, channels,
//    original bit depth and the source type.  GetState() is Playing while data
//    remains and Stopped at the end.  OpenConverter(source, rate, channels)
//    wraps a decode stream in a resampler / channel converter (for sample-rate
//    and format changes); it owns and frees its source.
//
//  * Push streams.  CreatePushStream(rate, channels) makes a 16-bit stream that
//    a producer fills with PushWrite() and the device drains.  The queue is
//    bounded (a few seconds); a PushWrite() that does not fit waits until the
//    device has made room, and returns early when the caller's cancel flag is
//    set (queueing nothing more).  PushEnd() marks the end: the stream stops by itself once the queue
//    is played.  Play / Pause / Stop / GetState (0 stopped, 1 playing,
//    2 stalled = playing but the queue is empty, 3 paused).  Stop empties the
//    queue, clears the end mark and sets the position back to 0.  Position()
//    is the number of frames the device has consumed since the last Stop.
//    SetVolume (1.0 = full), SetPan (-1 left .. +1 right; +1 silences the
//    left channel), GetLevels (peaks of the last consumed block after the
//    DSP chain, volume and pan, 0..1).
//    Several streams play at once; the device mixes them.  A push stream may
//    follow another (FollowStream): it is then heard only along with its
//    leader's frames, frame for frame.
//
//  * File players.  OpenPlayer(path) is a decode stream that plays on the
//    device (previews): Play / Pause / Stop (keeps the position; Seek(0) to
//    rewind), volume, pan and levels as for push streams.
//
//  * DSP chain.  AddDsp(stream, proc, priority) puts a procedure on a stream;
//    higher priorities run first, equal ones in the order added.  A procedure
//    gets interleaved float samples in the stream's own rate and channel
//    count and changes them in place.  On push streams and players the chain
//    runs when the device consumes the audio (not when it is queued), so a
//    change is heard within one device buffer even when the producer is
//    seconds ahead; volume and pan act at the same point.  On decode streams
//    the chain runs inside Read() (offline renders).  Procedures run on the
//    audio thread (or the reading thread) and must not block, nor call
//    Free() or RemoveDsp() themselves.  Once RemoveDsp() has returned (or
//    Free() of a stream that no other thread is reading), the procedure is
//    never called again, so what it captured may be destroyed.
//    effects.h holds ready-made procedures (volume, peaking equaliser, reverb).
//
//  * Audio CDs.  CdDrives() lists the drives; ReadCdDisc(source) reads the
//    table of contents, CD-Text and the disc's online-database identifier of
//    a drive or a CUE/BIN image; OpenCdTrack(source, track) is a decode
//    stream of one track (44100 Hz, 16-bit stereo as float, exact length),
//    OpenCdTrackPlayer(source, track) plays it.  LookUpCdDisc() asks the
//    online CD database for the disc and returns its text record.
//
//  * Capture.  StartCapture(rate, channels, proc) records 16-bit audio from
//    the default input; proc gets every block, with the block's peak levels,
//    on the capture thread.  Pause, Play (resume), Stop, GetState, Position
//    (frames captured) and GetLevels work on the capture handle; Stop (or
//    Free) releases the input device.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lvaudio {

using Handle = std::uint32_t;     // a stream; 0 = none
using DspHandle = std::uint32_t;  // a procedure in a stream's chain; 0 = none

// Error codes.  The device codes keep the numbers that the program's message
// table for a failed device start uses.
enum ErrorCode : int {
    ErrOk = 0,
    ErrMemory = 1,         // out of memory
    ErrFileOpen = 2,       // the file cannot be opened (missing, no access)
    ErrDriver = 3,         // no audio driver available
    ErrHandle = 5,         // not a valid (or no longer a valid) handle
    ErrFormat = 6,         // sample format not supported
    ErrPosition = 7,       // position outside the stream
    ErrInit = 8,           // InitDevice has not been called
    ErrStart = 9,          // the stream or device could not be started
    ErrAlready = 14,       // already initialised / already running
    ErrIllegalParam = 20,  // a parameter is out of range
    ErrDevice = 23,        // no such device / the device cannot be opened
    ErrNotAvail = 37,      // the operation does not apply to this stream
    ErrFileFormat = 41,    // the file's format is not supported (or garbage)
    ErrEnded = 45,         // the stream has ended
    ErrNetwork = 32,       // the online database could not be reached or answered with an error
    ErrNoMatch = 46,       // the online database knows no such disc
    ErrTooLarge = 48,      // the online database's reply is larger than any disc record
    ErrTooLong = 47,       // the song lasts longer than kMaxMidiSeconds (MIDI)
    ErrUnknown = -1,       // anything else
};

int LastError();                  // the last error of a call on this thread
const char* ErrorText(int code);  // a short English text for a code

constexpr std::uint32_t kVersion = 0x00010000;  // major << 16 | minor
std::uint32_t Version();

// ---- Device --------------------------------------------------------------
struct DeviceInfo {
    bool initialized = false;
    bool nullOutput = false;  // true when no real device could be opened
    int rate = 0;
    int channels = 0;
    int bufferFrames = 0;
    std::string driver;  // SDL's driver name, or "null"
};

// Opens the default output device.  False with LastError() when the layer is
// already initialised (ErrAlready, nothing changes) or when no device could be
// opened (ErrDriver / ErrDevice / ErrFormat): the null output then stands in.
bool InitDevice(int rate = 44100, int bufferFrames = 1024);
// Stops all playback, frees every stream and closes the device.
bool FreeDevice();
DeviceInfo GetDeviceInfo();

// ---- Streams ---------------------------------------------------------------
enum class SourceType {
    None,
    Wav,
    Aiff,
    Flac,
    Ogg,
    Mp3,
    OtherSndfile,  // another format libsndfile reads (AU, CAF, W64, ...)
    Midi,
    Media,  // decoded by FFmpeg: AAC, M4A, AC3, WMA, video soundtracks, ...
    Push,
    Capture,
    Converter,
    CdTrack,  // an audio CD track (drive or CUE/BIN image)
};

struct ChannelInfo {
    int rate = 0;
    int channels = 0;
    int originalBits = 0;        // bits per sample of the source; 0 when it has none (lossy)
    bool originalFloat = false;  // the source holds floating-point samples
    SourceType type = SourceType::None;
    std::string codec;  // FFmpeg's codec name for Media, else empty
    QString path;       // the file, for file streams
};

enum State : int { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

// MIDI songs are rendered up to their last event plus kMidiReleaseSeconds
// (notes still sounding are cut there); songs longer than kMaxMidiSeconds are
// refused with ErrTooLong.
constexpr double kMidiReleaseSeconds = 3.0;
constexpr double kMaxMidiSeconds = 3 * 3600.0;

struct OpenOptions {
    int midiRate = 44100;  // sample rate of rendered MIDI
    QString soundFont;     // empty: DefaultSoundFont()
};

void SetDefaultSoundFont(const QString& path);
QString DefaultSoundFont();  // initially "/usr/share/sounds/sf2/FluidR3_GM.sf2"

Handle OpenDecoder(const QString& path, const OpenOptions& options = {});
Handle OpenPlayer(const QString& path, const OpenOptions& options = {});  // needs InitDevice
// A decode stream that converts `source` (a decode stream, owned from now on)
// to `rate` and `channels` (1 or 2; more channels are mixed down).
Handle OpenConverter(Handle source, int rate, int channels);

bool GetInfo(Handle stream, ChannelInfo* info);
std::int64_t Length(Handle stream);    // frames; -1 on error (ErrNotAvail for push/capture)
std::int64_t Position(Handle stream);  // frames; see the header comment; -1 on error
bool Seek(Handle stream, std::int64_t frame);  // decode streams and players
// Decode streams: reads up to `frames` frames; returns the frames read, 0 at
// the end, -1 on error.  The stream's DSP chain has run on them.
std::int64_t Read(Handle stream, float* interleaved, std::int64_t frames);
// The same as 16-bit samples (x 32768, rounded, clipped): a 16-bit source
// comes back sample for sample.
std::int64_t ReadInt16(Handle stream, std::int16_t* interleaved, std::int64_t frames);
bool Free(Handle stream);

double FramesToSeconds(Handle stream, std::int64_t frames);  // -1.0 on error
std::int64_t SecondsToFrames(Handle stream, double seconds);  // -1 on error

// ---- Push streams ----------------------------------------------------------
constexpr double kDefaultQueueSeconds = 2.0;
Handle CreatePushStream(int rate, int channels, double queueSeconds = kDefaultQueueSeconds);
// Queues `frames` interleaved 16-bit frames.  Waits while the queue is full.
// Returns the frames queued (fewer when *cancel is or becomes true: nothing is
// queued once it is, so a producer that sets it before it cuts the queue finds
// nothing of a write in progress after the cut; or when the stream was
// stopped or freed), -1 on error.
std::int64_t PushWrite(Handle stream, const std::int16_t* interleaved, std::int64_t frames,
                       const std::atomic<bool>* cancel = nullptr);
bool PushEnd(Handle stream);
std::int64_t QueuedFrames(Handle stream);
// Replaces queued audio: keeps the next `keepFrames` frames that the device
// has not consumed yet, discards the rest (and the end mark), and mixes the
// first `fadeFrames` discarded frames out under the next written frames while
// those fade in (a crossfade; shorter when less was queued).  Returns the
// stream position (frames since the last Stop) at which the next written
// frame plays, -1 on error.
std::int64_t PushCut(Handle stream, std::int64_t keepFrames, int fadeFrames);
// The same from the stream's frame `frame` on (its Position count): keeps
// what plays before it and discards the rest.  Returns the frame at which the
// next written frame plays: `frame`, or the end of the queue when less was
// queued.  When the device is already past `frame`, everything queued goes
// and the frames written for moments it has passed are skipped.
std::int64_t PushCutAt(Handle stream, std::int64_t frame, int fadeFrames);
// Fades the last `fadeFrames` queued frames out to silence (the end of a cut
// that nothing follows yet).
bool PushFadeOut(Handle stream, int fadeFrames);

// Ties a push stream (the follower) to another push stream of the same rate
// (its leader): from now on the follower is heard only along with what the
// leader plays, frame for frame, and falls silent with it (stalled, paused,
// stopped), so that what it queues for a frame of the leader is heard with
// that frame, however late the leader's own audio comes.  Its queue is
// emptied and its position set to 0 (as by Stop), and its frame f is heard
// with the leader's frame `leaderFrame` + f (the leader's Position count).
// A later Stop of either keeps them in step: the next frame of the one goes
// with the next frame of the other.  Frames queued too late for their moment
// are skipped.  The follower's own volume, pan, DSP chain and Play / Pause /
// Stop apply as before.  leader 0 unties it.  ErrFormat for another rate,
// ErrNotAvail when the leader follows a stream itself.
bool FollowStream(Handle follower, Handle leader, std::int64_t leaderFrame);
// The follower's frame (its Position count) heard with the leader's frame
// `leaderFrame` (the leader's Position count); -1 (ErrNotAvail) when
// `follower` follows no stream.
std::int64_t FollowerFrame(Handle follower, std::int64_t leaderFrame);

// ---- Playback control (push streams, players, capture) ---------------------
bool Play(Handle stream, bool restart = false);  // restart: players from 0, push: empty queue
bool Pause(Handle stream);
bool Stop(Handle stream);
int GetState(Handle stream);  // State; -1 on error.  Decode streams: Playing until the end.
bool SetVolume(Handle stream, float volume);
float GetVolume(Handle stream);  // -1 on error
bool SetPan(Handle stream, float pan);
float GetPan(Handle stream);  // -2 on error
struct Levels {
    float left = 0.0f;
    float right = 0.0f;
};
bool GetLevels(Handle stream, Levels* levels);

// ---- DSP chain -------------------------------------------------------------
using DspProc = std::function<void(float* interleaved, int frames, int channels)>;
DspHandle AddDsp(Handle stream, DspProc proc, int priority = 0);
bool RemoveDsp(Handle stream, DspHandle dsp);
// The output's own chain: procedures over the device's mix of every stream
// (interleaved stereo at the device's rate, each stream's chain, volume and
// pan already applied), run on the device's thread just before the device
// takes the block; streams are made and freed meanwhile without waiting for
// them. It stays across FreeDevice and InitDevice.
DspHandle AddOutputDsp(DspProc proc, int priority = 0);
bool RemoveOutputDsp(DspHandle dsp);

// ---- Capture ---------------------------------------------------------------
// Levels are the block's peaks (0..1; a mono input gives both sides the same).
using CaptureProc =
    std::function<void(const std::int16_t* interleaved, int frames, int channels, const Levels& levels)>;
Handle StartCapture(int rate, int channels, CaptureProc proc);

// ---- Audio CDs (libcdio: drives and CUE/BIN images) ------------------------
QStringList CdDrives();  // device paths, e.g. "/dev/sr0"
struct CdTrackInfo {
    int number = 0;             // 1-based, as printed on the disc
    bool audio = false;         // false: a data track
    std::int64_t firstSector = 0;  // logical sector address
    std::int64_t frames = -1;   // length in 44100 Hz frames (588 per sector); -1 for data tracks
    QString title;              // CD-Text, empty when the disc has none
    QString performer;
};
struct CdDiscInfo {
    QString title;      // CD-Text of the disc
    QString performer;
    std::uint32_t discId = 0;  // the online CD database's identifier of the disc
    std::int64_t leadOutSector = 0;
    std::vector<CdTrackInfo> tracks;
};
// True when `source` may be read as a disc: a device, or an image that is a
// regular file; a CUE sheet must give every track an INDEX 01 line, keep its
// track numbers and INDEX times in order, and name regular files only (a
// TOC sheet too). Otherwise *problem (may be null) says why, in a sentence.
bool CheckCdSource(const QString& source, QString* problem);
// False with ErrFileOpen when there is no readable disc (or image) at
// `source`, ErrFileFormat when CheckCdSource refuses the image.
bool ReadCdDisc(const QString& source, CdDiscInfo* disc);
// A decode stream of track `track` (1-based); ErrFileFormat for a data track.
Handle OpenCdTrack(const QString& source, int track);
// The same track as a player on the device (previews).
Handle OpenCdTrackPlayer(const QString& source, int track);

// The online CD database (the freedb protocol: CDDBP, or HTTP).
struct CdDatabaseServer {
    QString host = QStringLiteral("gnudb.gnudb.org");
    int port = 8880;     // CDDBP; 80 with http
    bool http = false;   // query through HTTP instead of CDDBP
    QString httpPath = QStringLiteral("/~cddb/cddb.cgi");
    int timeoutSeconds = 10;
};
// Looks the disc up and returns the first match as the database's text
// record, line by line as the server sent it ("# xmcd" comments, "DISCID=",
// "DTITLE=artist / title", "DYEAR=", "DGENRE=", "TTITLE0=" ... "EXTD=", ...).
// False with ErrNetwork (no answer within the time-out, or an error reply),
// ErrNoMatch, or ErrTooLarge (a line longer than 4 KB, a listing of more
// lines or a reply of more bytes than a disc record has: the reply is not
// kept).  Blocks while it waits for the server.
bool LookUpCdDisc(const CdDiscInfo& disc, const CdDatabaseServer& server, QString* record);

}  // namespace lvaudio
