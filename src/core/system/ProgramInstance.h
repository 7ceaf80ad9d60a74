#pragma once

#include <functional>

namespace purrlot {

// One running program per user and home: two would show two tray items and write the same
// store files. The first start claims the home; a later start tells the first one that the user
// started it again, and ends.
class ProgramInstance {
public:
    enum class Claim {
        ours,       // this process runs the program on this home
        elsewhere,  // another process of this user does: it was told, and this one ends
        unanswered, // another process of this user does, but did not answer: this one ends
        unavailable // nothing to claim the home with: the program runs unguarded
    };

    virtual ~ProgramInstance() = default;

    // Claims the home once; `startedAgain` runs on this thread each time a later start asks,
    // for as long as this object lives.
    virtual Claim claim(std::function<void()> startedAgain) = 0;
};

} // namespace purrlot
