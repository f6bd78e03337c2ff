// Renders a MIDI file through the audio layer from start to end and prints
// its length in frames: run under an address-space limit by the tests.
#include <QCoreApplication>

#include <cstdio>
#include <vector>

#include "lvaudio.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const lvaudio::Handle h = lvaudio::OpenDecoder(QString::fromLocal8Bit(argv[1]));
    if (!h) {
        std::printf("error %d\n", lvaudio::LastError());
        return 1;
    }
    std::vector<float> block(2 * 44100);
    std::int64_t total = 0;
    for (std::int64_t n; (n = lvaudio::Read(h, block.data(), 44100)) > 0;) total += n;
    std::printf("frames %lld of %lld\n", static_cast<long long>(total), static_cast<long long>(lvaudio::Length(h)));
    lvaudio::Free(h);
    return total == 0 ? 1 : 0;
}
