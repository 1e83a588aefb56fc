#include "Interface/CCursorImpl.h"
#include "Interface/CImageLayer.h"
#include "Interface/IInterfCursor.h"

#include "InterfTestFixture.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kytest::InterfProbe;
using kytest::InterfTest;
using kytest::NotingImage;

// A cursor picture of one noting image with its hot spot at (2, 3).
refcount_ptr<CImageLayer> TcCursor(kytest::InterfJournal* journal, const std::string& name) {
    refcount_ptr<CImageLayer> layer(new CImageLayer);
    const CKyPoint hotSpot(2, 3);
    EXPECT_TRUE(layer->AddImage(new NotingImage(journal, name, {8, 8}), &hotSpot, nullptr, 1));
    return layer;
}

TEST_F(InterfTest, CursorComesFromOverrideThenCaptureThenTop) {
    IInterfCursor* cursor = interf->GetCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->IsVisible());
    EXPECT_TRUE(cursor->GetCursorAt(CKyPoint(5, 5)).empty());

    InterfProbe* top = Root("top", true);
    const refcount_ptr<CImageLayer> topCursor = TcCursor(&journal, "top cursor");
    top->SetCursor(topCursor);
    InterfProbe* captor = Root("captor", false);
    const refcount_ptr<CImageLayer> captorCursor = TcCursor(&journal, "captor cursor");
    captor->SetCursor(captorCursor);
    const refcount_ptr<CImageLayer> overrideCursor = TcCursor(&journal, "override");

    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), topCursor.get());
    interf->SetCapture(captor);
    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), captorCursor.get());
    cursor->SetOverrideCursor(overrideCursor);
    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), overrideCursor.get());
    cursor->SetOverrideCursor({});
    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), captorCursor.get());
    interf->ReleaseCapture();
    EXPECT_EQ(cursor->GetCursorAt(CKyPoint(5, 5)).get(), topCursor.get());
    delete captor;
}

TEST_F(InterfTest, CursorDrawnAtTheMouseAboveTheInterface) {
    InterfProbe* top = Root("top", true);
    top->SetCursor(TcCursor(&journal, "arrow"));
    IInterfCursor* cursor = interf->GetCursor();
    std::string visible, hidden, empty;
    // The loop reads the mouse position on each turn.
    EXPECT_EQ(RunScript({[&] { kytest::PushMotion(40, 30); },
                         [&] {
                             journal.clear();
                             GetPresentationManager()->PresentFrame();
                             visible = Take();
                             cursor->SetVisible(false);
                             EXPECT_FALSE(cursor->IsVisible());
                             GetPresentationManager()->PresentFrame();
                             hidden = Take();
                             // A picture without images draws nothing.
                             cursor->SetVisible(true);
                             top->SetCursor(refcount_ptr<CImageLayer>(new CImageLayer));
                             journal.clear();
                             GetPresentationManager()->PresentFrame();
                             empty = Take();
                         }}),
              0);
    // The hot spot lands on the mouse, after the interface of level 1.
    EXPECT_EQ(visible,
              "virtual 0,0,800,600 at 0,0, top draw, end virtual, arrow at 38,27 size 8,8 clip 0,0,800,600");
    EXPECT_EQ(hidden, "virtual 0,0,800,600 at 0,0, top draw, end virtual");
    EXPECT_EQ(empty, "virtual 0,0,800,600 at 0,0, top draw, end virtual");
}

} // namespace
