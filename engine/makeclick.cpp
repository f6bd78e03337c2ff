// Build-time tool: writes the metronome click, a WAV of 1437 frames of 16-bit
// stereo PCM at 44100 Hz (a short decaying tone).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

// Low byte first, the little-endian order RIFF requires.
static void put16(std::vector<unsigned char>& b, unsigned v)
{
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
static void put32(std::vector<unsigned char>& b, unsigned v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const unsigned rate = 44100, channels = 2, frames = 1437;
    const unsigned dataBytes = frames * channels * 2;
    std::vector<unsigned char> b;
    for (char c : {'R', 'I', 'F', 'F'}) b.push_back(c);
    // The RIFF size counts the bytes after this field: 36 header bytes plus the data, 36 + 1437 ×
    // 2 × 2 = 5784.
    put32(b, 36 + dataBytes);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) b.push_back(c);
    put32(b, 16);
    put16(b, 1);
    put16(b, channels);
    put32(b, rate);
    // Byte rate 44100 × 4 = 176400, then a block align of 4 bytes per frame.
    put32(b, rate * channels * 2);
    put16(b, channels * 2);
    put16(b, 16);
    for (char c : {'d', 'a', 't', 'a'}) b.push_back(c);
    put32(b, dataBytes);
    const double pi = 3.14159265358979323846;
    for (unsigned i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = i < 22 ? i / 22.0 : 1.0;  // no step at the start
        // A linear ramp from 1 at the first frame to 0 at the last, so the click ends at exactly
        // zero.
        const double tail = static_cast<double>(frames - 1 - i) / (frames - 1);
        const double v = 0.8 * fade * std::exp(-t / 0.006) * tail *
                         (0.7 * std::sin(2 * pi * 1800 * t) + 0.3 * std::sin(2 * pi * 3600 * t));
        // The peak is at most 0.8 × (0.7 + 0.3), so the scaled value stays inside the int16 range.
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
        for (unsigned c = 0; c < channels; ++c) put16(b, static_cast<std::uint16_t>(s));
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // Exit 0 only when every byte was written and the close succeeded; 1 for file errors, 2 for a
    // wrong argument count.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
