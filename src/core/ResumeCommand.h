#pragma once

#include <QStringView>

namespace purrlot::ResumeCommand {

// A lower-case UUID (8-4-4-4-12 hexadecimal digits): the only session ids that may be handed
// to a resume command or used in a path. Safe from any thread.
bool isUUID(QStringView text);

} // namespace purrlot::ResumeCommand
