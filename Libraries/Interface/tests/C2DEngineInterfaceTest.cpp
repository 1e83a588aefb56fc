/*
 * Presents frames through an interface that shows a 2D engine's map and compares the journal of
 * draws before and after the interface and the engine's view move.
 */
#include "Interface/C2DEngineInterface.h"

#include "Display2/C2DEngine.h"
#include "InterfTestFixture.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

namespace {

using kytest::InterfProbe;
using kytest::InterfTest;
using kytest::NotingImage;

TEST_F(InterfTest, EngineDrawnOverTheChildrenInItsArea) {
    C2DEngine engine(manager);
    engine.SetViewBounds(CKyRect(0, 0, 100, 100));
    engine.GetMap()->AddElement({5, 5}, 1, new NotingImage(&journal, "tile", {64, 32}));
    engine.GetMap()->AddElement({150, 0}, 1, new NotingImage(&journal, "beyond", {64, 32}));
    InterfProbe* root = Root("root", true);
    const CKyRect area(100, 100, 300, 200);
    auto* view = new C2DEngineInterface(&engine, root, &area);
    root->AddChild(view);
    view->AddChild(new InterfProbe(&journal, "under", view, &area));
    Take();
    GetPresentationManager()->PresentFrame();
    // Map positions are shifted by the area's corner: 5,5 becomes 105,105 and 150,0 becomes
    // 250,100. The clip is the interface's area, not the engine's 100 x 100 view bounds, so the
    // second image is drawn as well.
    EXPECT_EQ(Take(),
              "virtual 0,0,800,600 at 0,0, root draw, under draw, beyond at 250,100 clip 100,100,300,200, "
              "tile at 105,105 clip 100,100,300,200, end virtual");
    // Moved: the engine follows the interface's area.
    EXPECT_TRUE(view->MoveTo(CKyPoint(0, 0)));
    EXPECT_TRUE(engine.SetViewPosition(CKyPoint(10, 0), false));
    GetPresentationManager()->PresentFrame();
    // With the area at 0,0 and the view at 10,0, x becomes 5 - 10 = -5 and 150 - 10 = 140.
    EXPECT_EQ(Take(), "virtual 0,0,800,600 at 0,0, root draw, under draw, beyond at 140,0 clip 0,0,200,100, "
                      "tile at -5,5 clip 0,0,200,100, end virtual");
    interf->ClearInterfaces();
    EXPECT_EQ(Take(), "root deleted, under deleted");
}

} // namespace
