// Reading the header and the data of a WAV file.
#include "beatwavfile.h"

#include <cstring>

namespace {
// Reads a little-endian value, the byte order of RIFF fields.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

// Closes the file so a failed GetInfo leaves no handle open; each failing path ends with return
// fail().
bool CWAVFile::fail()
{
    close();
    return false;
}

void CWAVFile::close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool CWAVFile::GetInfo(const std::string& path)
{
    close();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return false;
    uint8_t riff[12];
    // The 12-byte RIFF header must begin with RIFF and carry WAVE at offset 8; its size field is
    // not used.
    if (std::fread(riff, 1, 12, file_) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail();
    bool haveFormat = false, haveData = false;
    while (!haveFormat || !haveData) {
        uint8_t head[8];
        if (std::fread(head, 1, 8, file_) != 8) return fail();
        const uint32_t size = Le32(head + 4);
        long skip = long(size);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || std::fread(fmt, 1, 16, file_) != 16) return fail();
            channels_ = Le16(fmt + 2);
            sampleRate_ = Le32(fmt + 4);
            bits_ = Le16(fmt + 14);
            // The frame size is derived from bits and channels, not read from the header: 16-bit
            // stereo gives 4, and a width under 8 bits in mono gives 0, which Read and the callers
            // refuse.
            blockAlign_ = uint32_t(bits_) * channels_ / 8;
            skip = long(size) - 16;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The data chunk is skipped like any other once its start is noted, so a format chunk
            // that follows it is still found.
            dataOffset_ = std::ftell(file_);
            dataSize_ = size;
            haveData = true;
        }
        // Chunks are padded to an even size.
        if (size & 1) ++skip;
        if (skip > 0 && std::fseek(file_, skip, SEEK_CUR) != 0) return fail();
    }
    // Returns to the start of the data, wherever the chunk scan ended.
    if (std::fseek(file_, dataOffset_, SEEK_SET) != 0) return fail();
    bytesRead_ = 0;
    return true;
}

uint32_t CWAVFile::Read(uint8_t* buffer, uint32_t want)
{
    if (!file_ || blockAlign_ == 0) return 0;
    // Whole frames only: want 10 with 4-byte frames reads at most 8, and a trailing partial frame
    // at the end of the data is never read.
    want -= want % blockAlign_;
    const uint32_t left = dataSize_ - bytesRead_;
    const uint32_t frames = (left < want ? left : want) / blockAlign_;
    // A file shorter than its data size gives fewer frames, and bytesRead counts only what
    // arrived.
    const size_t got = std::fread(buffer, blockAlign_, frames, file_);
    const uint32_t bytes = uint32_t(got) * blockAlign_;
    bytesRead_ += bytes;
    return bytes;
}
