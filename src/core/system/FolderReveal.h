#pragma once

#include <QString>

namespace purrlot {

// Shows a file or folder in the desktop's file manager, selected in its parent folder.
class FolderReveal {
public:
    virtual ~FolderReveal() = default;
    virtual void reveal(const QString& path) = 0;
};

} // namespace purrlot
