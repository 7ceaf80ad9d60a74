#include "app/board/PurrlotPanel.h"

#include "app/board/PurrlotWindowController.h"
#include "core/base/Settings.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

struct Panel {
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    test::FakeOwnWindow ownWindow;
    PurrlotWindowController controller{settings, ownWindow};

    double alphaFor(const QVariant& stored)
    {
        if (stored.isValid())
            settings.setValue(QStringLiteral("backdropTransparency"), stored);
        PurrlotPanel panel(controller, settings, true);
        return panel.backdrop().alphaF();
    }
};

TEST(PurrlotPanel, TheBackdropFollowsTheStoredTransparencyWithinItsBounds)
{
    struct Case {
        QVariant stored;
        double alpha;
    };
    const Case cases[] = {
        {QVariant(), 1.0}, {0.3, 0.7}, {1.0, 0.15}, {-0.3, 1.0}, {QStringLiteral("0.5"), 1.0},
    };
    for (const Case& c : cases) {
        Panel p;
        EXPECT_NEAR(p.alphaFor(c.stored), c.alpha, 0.005) << c.stored.toString().toStdString();
    }
}

TEST(PurrlotPanel, AGivenTransparencyWinsAndFadesWhenAskedTo)
{
    Panel p;
    p.settings.setValue(QStringLiteral("backdropTransparency"), 0.8);
    PurrlotPanel panel(p.controller, p.settings, true);
    panel.applyTransparency(0.5, 0);
    EXPECT_NEAR(panel.backdrop().alphaF(), 0.5, 0.005);
    panel.applyTransparency(0.0, 0.18);
    EXPECT_NEAR(panel.backdrop().alphaF(), 0.5, 0.005) << "a fade starts where it was";
    test::pumpFor(400);
    EXPECT_NEAR(panel.backdrop().alphaF(), 1.0, 0.005);
    // No value: the setting again, at once.
    panel.applyTransparency(std::nullopt, 0);
    EXPECT_NEAR(panel.backdrop().alphaF(), 0.2, 0.005);
}

} // namespace
} // namespace purrlot
