// Writes a Claude Code history shaped like a long real one into a home folder (see
// RealisticHistory.h), for the benches that run the whole program over it.
//
//   realistic-history HOME COUNT [SEED] [NOW]   (SEED 1; NOW: seconds since 1970, default now)
#include "RealisticHistory.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HOME COUNT [SEED] [NOW]\n", argv[0]);
        return 2;
    }
    purrlot::bench::realistic::Shape shape;
    shape.seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    shape.now = argc > 4 ? std::strtod(argv[4], nullptr) : double(std::time(nullptr));
    try {
        const std::uint64_t bytes =
            purrlot::bench::realistic::write(argv[1], std::atoi(argv[2]), shape);
        std::printf("%s transcripts, %.1f MB\n", argv[2], double(bytes) / 1048576.0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
