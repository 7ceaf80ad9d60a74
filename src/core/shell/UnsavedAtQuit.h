#pragma once

#include "core/base/AppPaths.h"
#include "core/base/StoreFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a quit would lose while the disk refuses our writes: the program keeps the changes the
// user made and tries them again until they are written, so a quit in the meantime is the one
// moment they are lost. A quit from the menus asks first; one that nobody can be asked about
// (a signal, the session ending) says afterwards, on the terminal and in the debug log.
namespace purrlot::UnsavedAtQuit {

struct Loss {
    // What the user would miss after a restart, in their words ("names", "highlights"), in a
    // fixed order.
    QStringList what;
    // The system's words for the disk's refusal ("No space left on device"); empty when the
    // writes were refused for another reason.
    QString reason;

    bool operator==(const Loss&) const = default;
};

// What the writes still waiting would lose; none when nothing waits.
std::optional<Loss> loss(const QList<StoreFile::Waiting>& waiting, const AppPaths& paths);

// The question asked before a quit from the menus, with its two buttons.
struct Question {
    QString message;
    QString informative;

    bool operator==(const Question&) const = default;
};
inline const QString quitAnyway = QStringLiteral("Quit Anyway");
inline const QString cancel = QStringLiteral("Cancel");
Question question(const Loss& loss);

// The line said on the terminal and in the debug log when the program ends with them unsaved.
QString lostLine(const Loss& loss);

// Before a quit from the menus: every waiting write is tried once more (the disk may have room
// again), and the question comes back only when something is still not written.
std::optional<Question> beforeQuit(const AppPaths& paths);

// The last try as the program ends: every waiting write once more; the line when something is
// still not written, which is also noted in the debug log.
std::optional<QString> lastTry(const AppPaths& paths);

} // namespace purrlot::UnsavedAtQuit
