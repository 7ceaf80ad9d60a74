// libFuzzer target for the readers of other processes' /proc entries: a /proc/PID/stat line
// (whose command name may hold any bytes, ")" and spaces included) and an environment block
// of /proc/PID/environ. Any bytes give fields or none, never a read outside them.
#include "platform/linux/ProcEnvironment.h"
#include "platform/linux/ProcProcessTable.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace purrlot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input, so that reading one byte past it is caught.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto stat = ProcProcessTable::parseStat(bytes)) {
        // The fields come from after the last ")", so a name cannot forge them: the same
        // line with another name in its place reads the same.
        const qsizetype open = bytes.indexOf('(');
        const qsizetype close = bytes.lastIndexOf(')');
        const QByteArray renamed = bytes.first(open + 1) + "x" + bytes.sliced(close);
        if (ProcProcessTable::parseStat(renamed) != stat)
            std::abort();
    }

    // The name asked for is the input's first line, the block the rest.
    const qsizetype cut = bytes.indexOf('\n');
    const QByteArray name = cut < 0 ? QByteArray("PURRLOT") : bytes.first(cut);
    const QByteArray block = cut < 0 ? bytes : bytes.sliced(cut + 1);
    if (const auto value = ProcEnvironment::valueIn(block, name)) {
        // The value is the rest of one "NAME=" string of the block, and holds no NUL.
        if (value->contains('\0') || !block.contains(name + '=' + *value))
            std::abort();
    }
    return 0;
}
