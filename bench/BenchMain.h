#pragma once

#include "core/base/HeapPolicy.h"

#include <benchmark/benchmark.h>

// A benchmark program's main: the program's own heap policy first, as its main sets it, then
// Google Benchmark's usual run.
#define PURRLOT_BENCH_MAIN()                                                                       \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        purrlot::HeapPolicy::keepFreedMemory();                                                    \
        benchmark::Initialize(&argc, argv);                                                        \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                    \
            return 1;                                                                              \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
