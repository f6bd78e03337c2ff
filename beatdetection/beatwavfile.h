// A minimal RIFF/WAVE reader for the BPM analysis: the format and data
// chunks in either order, then whole frames of the data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CWAVFile {
public:
    CWAVFile() = default;
    ~CWAVFile() { close(); }
    CWAVFile(const CWAVFile&) = delete;
    CWAVFile& operator=(const CWAVFile&) = delete;

    // True when path is a readable RIFF/WAVE file, now at the start of its data.
    bool GetInfo(const std::string& path);
    // Reads up to want bytes, always whole frames; returns the bytes read.
    uint32_t Read(uint8_t* buffer, uint32_t want);
    void close();

    uint16_t channels() const { return channels_; }
    uint32_t sampleRate() const { return sampleRate_; }
    uint16_t bitsPerSample() const { return bits_; }
    uint32_t blockAlign() const { return blockAlign_; }
    uint32_t dataSize() const { return dataSize_; }
    uint32_t bytesRead() const { return bytesRead_; }

private:
    bool fail();

    FILE* file_ = nullptr;
    uint16_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    uint16_t bits_ = 0;
    uint32_t blockAlign_ = 0;
    long dataOffset_ = 0;
    uint32_t dataSize_ = 0;
    uint32_t bytesRead_ = 0;
};
