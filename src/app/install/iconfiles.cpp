// Writes the program's icon into a hicolor theme tree, one PNG per size, for `make install`:
// iconfiles <folder> <size>...  makes <folder>/<size>x<size>/apps/purrlot.png.
#include "app/tray/BoardImages.h"
#include "core/session/TriageState.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv)
{
    using namespace purrlot;
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 2) {
        std::fputs("usage: iconfiles <folder> <size>...\n", stderr);
        return 2;
    }
    // A board at work, as the taskbar shows one: every colour a tile can take, and a free slot.
    const SlotStates states = {TriageState::blocked, TriageState::working, TriageState::done,
                               TriageState::recent,  TriageState::working, std::nullopt};
    for (const QString& size : arguments.mid(1)) {
        bool ok = false;
        const int side = size.toInt(&ok);
        if (!ok || side < 1) {
            std::fprintf(stderr, "iconfiles: not a size: %s\n", qPrintable(size));
            return 2;
        }
        const QString folder = arguments[0] + QStringLiteral("/%1x%1/apps").arg(side);
        const QString file = folder + QStringLiteral("/purrlot.png");
        if (!QDir().mkpath(folder) || !BoardIcon::render(states, side, 3, 2).save(file)) {
            std::fprintf(stderr, "iconfiles: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
