// Audio CDs through libcdio and cdparanoia: drives and CUE/BIN (or TOC, NRG) images, the
// table of contents, CD-Text, the online database's disc identifier, and
// decode streams of single tracks.
#include "decoder.h"

#include <QFile>
#include <QFileInfo>

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cstring>
#include <mutex>

namespace lvaudio {
namespace {

// Opens a CD drive or image through libcdio, reads its table of contents and CD-Text into a
// CdDiscInfo with the online database identifier, and builds a Decoder for one audio track.
// OpenSource is the shared entry: it quiets libcdio's logging, runs CheckCdSource, and only then
// hands the path to cdio_open. CdDecoder takes ownership of that handle. It serves frames from a
// one-sector buffer, filled through paranoia where it can be set up and by raw sector reads
// otherwise. One raw sector is 2352 bytes of 16-bit stereo, which is 588 frames.
constexpr int kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4;  // 588

// Lets unique_ptr release a libcdio handle with cdio_destroy, so each early return below closes
// the source.
struct CdioDeleter {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioDeleter>;

CdioPtr OpenSource(const QString& source, int* error)
{
    // Runs once per process: libcdio's log level and handler are replaced so its messages are
    // dropped rather than printed.
    static std::once_flag quiet;
    std::call_once(quiet, [] { cdio_loglevel_default = CDIO_LOG_ERROR; cdio_log_set_handler(
        [](cdio_log_level_t, const char*) {}); });
    // Sources are checked before libcdio sees them; a path that exists but fails the check reports
    // a format error, a missing one an open error.
    if (!CheckCdSource(source, nullptr)) {
        *error = QFileInfo::exists(source) ? ErrFileFormat : ErrFileOpen;
        return nullptr;
    }
    CdioPtr cdio(cdio_open(QFile::encodeName(source).constData(), DRIVER_UNKNOWN));
    // A handle that opens but yields no valid track count is treated as unreadable.
    if (!cdio || cdio_get_num_tracks(cdio.get()) == CDIO_INVALID_TRACK) {
        *error = ErrFileOpen;
        return nullptr;
    }
    return cdio;
}

QString Text(const cdtext_t* text, cdtext_field_t field, track_t track)
{
    // Returns an empty string where the disc has no CD-Text or lacks the field; track 0 selects
    // the disc-wide value.
    const char* value = text ? cdtext_get_const(text, field, track) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

int DigitSum(long n)
{
    int sum = 0;
    // Sum of the decimal digits, e.g. 754 gives 16; zero and negative inputs give 0.
    for (; n > 0; n /= 10) sum += int(n % 10);
    return sum;
}

// Reads a track through cdparanoia's verifying reader (which corrects the
// jitter and read errors of real drives, and reads images just as well);
// plain sector reads where paranoia cannot take the source.
class CdDecoder : public Decoder {
public:
    CdDecoder(CdioPtr cdio, lsn_t first, std::int64_t sectors) : cdio_(std::move(cdio)), first_(first)
    {
        // length is in frames, e.g. 1000 sectors give 588000.
        length = sectors * kFramesPerSector;
        drive_ = cdio_cddap_identify_cdio(cdio_.get(), CDDA_MESSAGE_FORGETIT, nullptr);
        // Paranoia is set up only if libcdio can identify and open the source as a drive;
        // otherwise both pointers stay null and readSector uses plain reads.
        if (drive_ && cdio_cddap_open(drive_) == 0) paranoia_ = cdio_paranoia_init(drive_);
        // Full verification without never-skip, so paranoia may give up on a spot it cannot read
        // after its retries instead of retrying forever.
        if (paranoia_) cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }
    ~CdDecoder() override
    {
        // Paranoia is freed before the drive it reads; the drive is closed without freeing the
        // CdIo handle, which cdio_ still owns and destroys after this body.
        if (paranoia_) cdio_paranoia_free(paranoia_);
        if (drive_) cdio_cddap_close_no_free_cdio(drive_);
    }

    std::int64_t read(float* out, std::int64_t frames) override
    {
        // Clamps the request to what remains of the track, so a read at the end returns 0.
        frames = std::max<std::int64_t>(0, std::min(frames, length - position));
        std::int64_t done = 0;
        while (done < frames) {
            const std::int64_t sector = position / kFramesPerSector;
            const int offset = int(position % kFramesPerSector);
            // A sector is read only when the position leaves the buffered one; a failure returns
            // the frames already copied, or -1 if none were. Example: position 1000 is sector 1,
            // offset 412, so at most 176 frames come from that sector.
            if (sector != bufferedSector_ && !readSector(sector)) return done > 0 ? done : -1;
            const int n = int(std::min<std::int64_t>(kFramesPerSector - offset, frames - done));
            // Interleaved stereo: two 16-bit samples per frame, scaled into [-1, 1).
            for (int i = 0; i < n * 2; ++i) out[done * 2 + i] = float(samples_[offset * 2 + i]) * (1.0f / 32768.0f);
            done += n;
            position += n;
        }
        return done;
    }

    bool seek(std::int64_t frame) override
    {
        // Seeking only moves position; the next read fetches whichever sector that lands in.
        if (frame < 0 || frame > length) return false;
        position = frame;
        return true;
    }

private:
    bool readSector(std::int64_t sector)
    {
        if (paranoia_) {
            // Paranoia reads sequentially, so it is repositioned only when the wanted sector does
            // not follow the last one read; sectors count from the track's first LSN.
            if (sector != nextSector_) cdio_paranoia_seek(paranoia_, int32_t(first_ + sector), SEEK_SET);
            const std::int16_t* data = cdio_paranoia_read(paranoia_, nullptr);
            if (!data) return false;
            std::memcpy(samples_, data, sizeof samples_);  // host byte order
        } else {
            unsigned char raw[CDIO_CD_FRAMESIZE_RAW];
            // Unverified fallback: one raw sector per call, its bytes assembled into samples
            // below.
            if (cdio_read_audio_sectors(cdio_.get(), raw, lsn_t(first_ + sector), 1) != DRIVER_OP_SUCCESS)
                return false;
            for (int i = 0; i < kFramesPerSector * 2; ++i)
                samples_[i] = std::int16_t(raw[2 * i] | (raw[2 * i + 1] << 8));  // little-endian on the disc
        }
        // Recorded only after a successful read, so a failed sector is tried again on the next
        // call.
        bufferedSector_ = sector;
        nextSector_ = sector + 1;
        return true;
    }

    CdioPtr cdio_;
    lsn_t first_;
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    std::int16_t samples_[kFramesPerSector * 2];
    // -1 marks an empty buffer and makes the first paranoia read seek.
    std::int64_t bufferedSector_ = -1;
    std::int64_t nextSector_ = -1;
};

}  // namespace

QStringList CdDrives()
{
    QStringList drives;
    char** list = cdio_get_devices(DRIVER_DEVICE);
    // A null list or a null entry ends the scan; the list is freed only when libcdio returned one.
    for (char** d = list; d && *d; ++d) drives << QFile::decodeName(*d);
    if (list) cdio_free_device_list(list);
    return drives;
}

bool ReadCdDiscInfo(const QString& source, CdDiscInfo* disc, int* error)
{
    CdioPtr cdio = OpenSource(source, error);
    if (!cdio) return false;
    *disc = CdDiscInfo{};
    const track_t first = cdio_get_first_track_num(cdio.get());
    const track_t count = cdio_get_num_tracks(cdio.get());
    cdtext_t* text = cdio_get_cdtext(cdio.get());
    disc->title = Text(text, CDTEXT_FIELD_TITLE, 0);
    disc->performer = Text(text, CDTEXT_FIELD_PERFORMER, 0);
    // Sector where the lead-out starts, just past the last track.
    disc->leadOutSector = cdio_get_track_lsn(cdio.get(), CDIO_CDROM_LEADOUT_TRACK);
    int digitSums = 0;
    for (track_t t = first; t < first + count; ++t) {
        CdTrackInfo track;
        track.number = t;
        track.audio = cdio_get_track_format(cdio.get(), t) == TRACK_FORMAT_AUDIO;
        track.firstSector = cdio_get_track_lsn(cdio.get(), t);
        if (track.audio) {
            const lsn_t last = cdio_get_track_last_lsn(cdio.get(), t);
            // Frames are set only for audio tracks; an inverted range gives 0 rather than a
            // negative count.
            track.frames = std::max<std::int64_t>(0, std::int64_t(last - track.firstSector + 1) * kFramesPerSector);
        }
        track.title = Text(text, CDTEXT_FIELD_TITLE, t);
        track.performer = Text(text, CDTEXT_FIELD_PERFORMER, t);
        // Track start in whole seconds from its LBA; the digit sum of each start feeds the
        // identifier.
        digitSums += DigitSum(cdio_get_track_lba(cdio.get(), t) / CDIO_CD_FRAMES_PER_SEC);
        disc->tracks.push_back(track);
    }
    // The online CD database's identifier: digit sums of the track starts in
    // seconds, the playing time in seconds and the number of tracks.
    const long start = cdio_get_track_lba(cdio.get(), first) / CDIO_CD_FRAMES_PER_SEC;
    const long end = cdio_get_track_lba(cdio.get(), CDIO_CDROM_LEADOUT_TRACK) / CDIO_CD_FRAMES_PER_SEC;
    // Top byte: digit sums modulo 255; middle 16 bits: playing time in seconds; low byte: track
    // count. Example: sums 40, 3000 s and 12 tracks give 0x280BB80C.
    disc->discId = (std::uint32_t(digitSums % 0xFF) << 24) | (std::uint32_t(end - start) << 8) | count;
    return true;
}

std::unique_ptr<Decoder> OpenCdTrackDecoder(const QString& source, int track, int* error)
{
    CdioPtr cdio = OpenSource(source, error);
    if (!cdio) return nullptr;
    const int first = cdio_get_first_track_num(cdio.get());
    const int count = cdio_get_num_tracks(cdio.get());
    // Track numbers are the disc's own, from first to first + count - 1; anything else is a
    // parameter error.
    if (track < first || track >= first + count) {
        *error = ErrIllegalParam;
        return nullptr;
    }
    if (cdio_get_track_format(cdio.get(), track_t(track)) != TRACK_FORMAT_AUDIO) {
        *error = ErrFileFormat;
        return nullptr;
    }
    const lsn_t begin = cdio_get_track_lsn(cdio.get(), track_t(track));
    const lsn_t last = cdio_get_track_last_lsn(cdio.get(), track_t(track));
    // Rejects tracks whose bounds libcdio cannot give or that end before they start.
    if (begin == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < begin) {
        *error = ErrFileFormat;  // a track without sectors
        return nullptr;
    }
    // The decoder takes over the libcdio handle; the format below is the fixed CD audio format of
    // 44.1 kHz stereo 16-bit.
    auto decoder = std::make_unique<CdDecoder>(std::move(cdio), begin, std::int64_t(last - begin + 1));
    decoder->info.rate = 44100;
    decoder->info.channels = 2;
    decoder->info.originalBits = 16;
    decoder->info.type = SourceType::CdTrack;
    decoder->info.path = source;
    return decoder;
}

}  // namespace lvaudio
