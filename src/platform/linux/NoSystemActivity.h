#pragma once

#include "core/system/SystemServices.h"

namespace purrlot {

// Linux keeps no record of what a program is busy with: the activity is a token that holds
// nothing.
class NoSystemActivity final : public SystemActivity {
public:
    std::unique_ptr<Token> begin(const QString&) override { return std::make_unique<Token>(); }
};

} // namespace purrlot
