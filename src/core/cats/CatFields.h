#pragma once

#include "core/cats/CatField.h"

#include <QPointF>
#include <memory>

namespace purrlot {

// The cat windows, one per screen.
class CatFields {
public:
    virtual ~CatFields() = default;
    // The window of the screen under a point (screen points, y up); none off every screen.
    virtual std::shared_ptr<CatField> field(QPointF at) const = 0;
};

} // namespace purrlot
