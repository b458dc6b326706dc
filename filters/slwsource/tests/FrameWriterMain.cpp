// A writer process for the source filter's tests: creates the frame mapping under the name it is given and
// publishes frame n (every pixel byte derived from n and its offset) each time a line arrives on standard input,
// answering "published n" once it is in the mapping.
#include "platform/media/FrameMapping.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <mapping name> <frames> <width> <height>\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const int frames = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    auto mapping = platform::media::CFrameMapping::OpenOrCreate(name, bytes + 64);
    if (!mapping)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<unsigned char> pixels(bytes);
    char line[64];
    for (int n = 0; n < frames && std::fgets(line, sizeof line, stdin); ++n) {
        for (size_t i = 0; i < bytes; ++i)
            pixels[i] = static_cast<unsigned char>(n * 31 + i % 251);
        platform::media::FrameHeader header{n, width, height, 333333};
        if (!mapping->PublishFrame(header, pixels.data(), bytes))
            return 1;
        std::printf("published %d\n", n);
        std::fflush(stdout);
    }
    // Stays until told to go, so the reader's last sample is taken while the mapping still has its creator.
    std::fgets(line, sizeof line, stdin);
    return 0;
}
