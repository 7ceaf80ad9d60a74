#pragma once

#include "core/marks/Nicknames.h"
#include "core/session/Session.h"

#include <QString>
#include <functional>
#include <optional>

namespace purrlot {

class PurrlotModel;

// The small two-field alert behind the tray menu's Rename: a name and an optional second
// line. Leaving both empty goes back to the original name.
namespace RenamePrompt {

struct Fields {
    QString title;
    QString subtitle;

    bool operator==(const Fields&) const = default;
};

// Shows the fields and returns what the user typed, or none for Cancel. The program asks
// with a modal alert; tests answer at once.
using Ask = std::function<std::optional<Fields>(const Fields& initial)>;

// The session's own name when it has one, else the title it shows and no second line.
Fields initial(const Session& session, const PurrlotModel& model);

// Trimmed of white space and line breaks; both empty: no name.
std::optional<CustomName> nameFrom(const Fields& typed);

// Asks (with the alert when `ask` is empty) and renames the session unless cancelled.
void show(const Session& session, PurrlotModel& model, const Ask& ask = {});

std::optional<Fields> askWithAlert(const Fields& initial);

} // namespace RenamePrompt

} // namespace purrlot
