#pragma once

#include <QStringView>

// The shapes of the ids a session record carries. They sit with the record so that every
// reader that fills one can check an id without reaching up to what later uses it.
namespace purrlot::SessionIDs {

// A lower-case UUID (8-4-4-4-12 hexadecimal digits): the only session ids that may be handed
// to a resume command or used in a path.
bool isUUID(QStringView text);

// A Claude desktop app id of a session it ran ("local_...").
bool isHostID(QStringView text);

} // namespace purrlot::SessionIDs
