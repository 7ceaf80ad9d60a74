#pragma once

#include <QtGlobal>
#include <benchmark/benchmark.h>

// A drawing benchmark's main: off screen unless the caller names a display platform, with the
// application type (`QGuiApplication` or `QApplication`) the drawn parts need.
#define PURRLOT_GUI_BENCH_MAIN(Application)                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        Application app(argc, argv);                                                               \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
