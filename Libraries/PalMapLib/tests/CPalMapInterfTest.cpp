/*
 * Drives the minimap widget with window events and checks both directions of its link with the iso
 * engine: scrolling the engine moves the flat map's view, and clicks or drags on the widget move
 * the engine's centre. A test starts from the fixture's world, builds the widget if it needs one,
 * pushes events and pumps them through, then reads the engine's centre, the recorded draws or the
 * probe's notes. The minimap, the engine, the managers and the active and inversed switches
 * outlive a single test unless they are put back, which is the teardown's work.
 */
#include "PalMapLib/CPalMapInterf.h"

#include "Display2/CFlatMap.h"
#include "Display2/CKyPresentationManager.h"
#include "Interface/CImageLayer.h"
#include "Interface/CInterfManager.h"
#include "IsoEngine/IsoEngine.h"
#include "IsoEngine/IsoGroundPictures.h"
#include "PalMapLib/PalMap.h"
#include "PalMapTestHelpers.h"
#include "PlatformWindow/KyWindow.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A minimal ground indexer for the iso engine: every cell has variant 0, and a reshuffle changes
// nothing.
class PalMapWidgetIndexer : public IIsoGroundIndexer {
public:
    void Reshuffle() override {}
    int32_t GetVariant(const CKyPoint&) override { return 0; }
};

// Notes the mouse input that reaches it.
class PalMapInputProbe : public CInterface {
public:
    PalMapInputProbe(CInterface* parent, const CKyRect* area, std::vector<std::string>* notes)
        : CInterface(parent, area), m_notes(notes) {}
    // The note is taken before CInterface handles the event, and the base class's answer is
    // returned unchanged, so the probe does not alter how input is treated.
    bool OnMouseMove(const CKyPoint& pos) override {
        m_notes->push_back("move " + std::to_string(pos.x) + "," + std::to_string(pos.y));
        return CInterface::OnMouseMove(pos);
    }
    // The message number goes into the note as it is: in the table below a left press reads 513
    // and a release 514.
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override {
        m_notes->push_back("button " + std::to_string(message) + " " + std::to_string(pos.x) + "," +
                           std::to_string(pos.y));
        return CInterface::OnMouseButton(message, pos);
    }

private:
    std::vector<std::string>* m_notes;
};

// An 800 x 600 display over a recording renderer, the interface manager, an iso engine of a 48 x 48
// map viewing the whole screen centred on (20, 20), and the minimap with the sample pack. The
// widget covers (100, 100)-(300, 200) of a full-screen root, with a dead zone in its top-left
// corner and a probe under its flat map.
class PalMapInterfTest : public kytest::KernelTest {
protected:
    // The order matters: the interface manager is given the presentation manager, the pack must be
    // on disk before the minimap is created, and centring comes after both engine and minimap
    // exist, so that the view starts at (20, 20) in both.
    void SetUp() override {
        KernelTest::SetUp();
        const CKyPoint screen(800, 600);
        ASSERT_TRUE(manager->PlaceWindow(&screen));
        auto recording = std::make_unique<kytest::RecordingRenderer>();
        // Ownership moves on with the next call; this pointer is only for looking at the draws and
        // must not be used once the presentation manager is released.
        renderer = recording.get();
        ASSERT_TRUE(CreatePresentationManager(std::move(recording), nullptr));
        ASSERT_TRUE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 7));
        interf = GetInterfManager();
        ASSERT_TRUE(IsoEngineCreate(48, new PalMapWidgetIndexer));
        IsoEngineSetViewRect(CKyRect(0, 0, 800, 600));
        palmaptest::WritePalMapPack(dir.Path());
        ASSERT_TRUE(PalMapCreate(48, dir.Path().c_str()));
        IsoEngineCenterOn(CKyPoint(20, 20), 0, 0);
        PushWindowEventAndPump(kytest::WindowEvent::FocusGained);
        const CKyRect all(0, 0, 800, 600);
        root = new CInterface(nullptr, &all);
        ASSERT_TRUE(interf->PushInterface(root));
    }
    // GoogleTest also runs this when an ASSERT has stopped SetUp halfway, hence the check of
    // interf. The interfaces go first, while the managers and the engine still stand.
    void TearDown() override {
        if (interf) interf->ClearInterfaces();
        interf.reset();
        ReleaseInterfManager();
        ReleasePresentationManager();
        PalMapReset();
        IsoEngineDestroy();
        SetPalMapActive(true);
        SetPalMapInversed(false);
        KernelTest::TearDown();
    }
    void PushWindowEventAndPump(kytest::WindowEvent event) {
        kytest::PushWindowEvent(event);
        Pump();
    }
    void Pump() {
        kytest::TakeInEvents();
        ky::Msg m;
        // Drains the queue completely; a quit message is taken off it but not dispatched.
        while (ky::PeekMessage(&m, true))
            if (m.message != ky::WM_QUIT) ky::DispatchMessage(m);
    }
    void Move(int x, int y) {
        kytest::PushMotion(x, y);
        Pump();
    }
    void Button(bool down, int x, int y) {
        kytest::PushButton(kytest::Button::Left, down, x, y);
        Pump();
    }
    CPalMapInterf* MakeWidget() {
        widget = new CPalMapInterf(root, &area, &deadZone);
        root->AddChild(widget);
        // Without a minimap the widget has no flat map interface, and then there is nothing to
        // hang the probe on.
        if (CFlatMapInterf* flat = widget->GetFlatMapInterf())
            flat->AddChild(new PalMapInputProbe(flat, &area, &notes));
        return widget;
    }
    static CKyPoint Centre() {
        CKyPoint cell;
        IsoEngineGetCenterCell(cell, nullptr, nullptr);
        return cell;
    }

    // The pixel values expected below, such as 0xF81F, are RGB565 and hold only under this
    // conversion.
    kytest::ConverterScope converter{CColorConversion::RGB565};
    const CKyRect area{100, 100, 300, 200};
    const CKyRect deadZone{100, 100, 120, 120};
    kytest::TempDir dir;
    kytest::RecordingRenderer* renderer = nullptr;
    refcount_ptr<CInterfManager> interf;
    CInterface* root = nullptr;
    CPalMapInterf* widget = nullptr;
    std::vector<std::string> notes;
};

TEST_F(PalMapInterfTest, TheFlatMapFollowsTheIsoView) {
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    for (const CKyPoint cell : {CKyPoint(20, 20), CKyPoint(3, 40), CKyPoint(47, 0)}) {
        IsoEngineCenterOn(cell, 0, 0);
        CKyPoint view;
        data->GetFlatMap()->GetView(&view, nullptr, nullptr);
        // Compared with the centre the engine reports, not with the cell asked for, since it is
        // the engine's view that the minimap has to follow.
        EXPECT_EQ(view, Centre());
    }
    // The scroller leaves the engine with the last copy of the minimap: scrolling then touches nothing.
    data = refcount_ptr<CPalMapData>();
    PalMapReset();
    IsoEngineCenterOn(CKyPoint(10, 10), 0, 0);
    EXPECT_EQ(Centre(), CKyPoint(10, 10));
}

TEST_F(PalMapInterfTest, TheFrameSitsInTheMiddleAndIsDrawnOverTheMap) {
    MakeWidget();
    ASSERT_TRUE(widget->GetFlatMapInterf());
    // The widget's middle is ((100 + 300) / 2, (100 + 200) / 2) = (200, 150); half of the 40 x 34
    // frame is taken off, which gives (180, 133).
    EXPECT_EQ(widget->GetFramePosition(), CKyPoint(200 - 20, 150 - 17));
    GetPresentationManager()->PresentFrame();
    ASSERT_GE(renderer->draws.size(), 2u);
    const auto& frame = renderer->draws.back();
    EXPECT_EQ(renderer->textures[frame.id].size, CKyPoint(40, 34));
    EXPECT_EQ(frame.position, CKyPoint(180, 133));
    EXPECT_TRUE(frame.clipped);
    EXPECT_EQ(frame.clip, area);
    // White on its rim, transparent inside.
    const std::vector<uint16_t> pixels = renderer->Upload(frame.id);
    ASSERT_EQ(pixels.size(), 40u * 34u);
    EXPECT_EQ(pixels[0], 0xFFFF);
    EXPECT_EQ(pixels[33 * 40 + 39], 0xFFFF);
    // Row 17, column 20 is the middle of the frame; magenta there stands for transparent.
    EXPECT_EQ(pixels[17 * 40 + 20], 0xF81F);
}

TEST_F(PalMapInterfTest, MouseCentresOrDragsTheIsoView) {
    struct Step {
        char what; // 'd' press, 'u' release, 'm' move
        int x, y;
    };
    // A drag of 8 pixels to the right pulls the map along with the pointer, so the view goes the
    // other way: (20 - 2, 20 + 2) = (18, 22). Inversed, the view goes with the pointer: (22, 18).
    struct Case {
        const char* name;
        bool active, inversed;
        std::vector<Step> steps;
        CKyPoint centre;                 // the iso view's centre afterwards, from (20, 20)
        std::vector<std::string> passed; // what reached the probe under the flat map
    };
    // The middle (200, 150) shows the view's cell; 8 pixels right is two cells along x and two
    // back along y.
    const Case cases[] = {
        {"click in the middle", true, false, {{'d', 200, 150}, {'u', 200, 150}}, {20, 20}, {}},
        {"click to the left", true, false, {{'d', 160, 130}, {'u', 160, 130}}, {0, 20}, {}},
        {"drag", true, false, {{'d', 200, 150}, {'m', 208, 150}, {'u', 208, 150}}, {18, 22}, {}},
        {"drag inversed", true, true, {{'d', 200, 150}, {'m', 208, 150}, {'u', 208, 150}}, {22, 18}, {}},
        {"a click outside the map does nothing",
         true,
         false,
         {{'d', 295, 105}, {'u', 295, 105}},
         {20, 20},
         {}},
        {"a press in a dead zone passes on",
         true,
         false,
         {{'d', 110, 110}, {'u', 110, 110}},
         {20, 20},
         {"button 513 110,110", "button 514 110,110"}},
        {"inactive: plain interface input",
         false,
         false,
         {{'d', 160, 130}, {'m', 170, 130}, {'u', 170, 130}},
         {20, 20},
         {"move 160,130", "button 513 160,130", "move 170,130", "button 514 170,130"}},
    };
    MakeWidget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one widget and one engine, so the view, both switches and the notes are
        // set afresh for each.
        IsoEngineCenterOn(CKyPoint(20, 20), 0, 0);
        ASSERT_EQ(Centre(), CKyPoint(20, 20));
        SetPalMapActive(c.active);
        SetPalMapInversed(c.inversed);
        notes.clear();
        for (const Step& s : c.steps) {
            if (s.what == 'm')
                Move(s.x, s.y);
            else
                Button(s.what == 'd', s.x, s.y);
        }
        EXPECT_EQ(Centre(), c.centre);
        EXPECT_EQ(notes, c.passed);
        // A press captures the mouse for the flat map; the release has to give it back, or later
        // input would still go there.
        EXPECT_EQ(interf->GetCapture(), nullptr);
    }
}

TEST_F(PalMapInterfTest, WhileDraggingByHandTheCursorIsTheTopInterfacesOwn) {
    MakeWidget();
    refcount_ptr<CImageLayer> rootCursor(new CImageLayer);
    refcount_ptr<CImageLayer> widgetCursor(new CImageLayer);
    root->SetCursor(rootCursor);
    widget->SetCursor(widgetCursor);
    const CKyPoint at(200, 150);
    EXPECT_EQ(root->GetCursorAt(at).get(), widgetCursor.get());
    Button(true, 200, 150);
    ASSERT_EQ(interf->GetCapture(), widget->GetFlatMapInterf());
    // The same call gave the widget's cursor before the press; only the drag makes it answer with
    // the root's.
    EXPECT_EQ(widget->GetCursorAt(at).get(), rootCursor.get());
    // Switched in the middle of the drag, with no new press: the cursor is chosen anew at each
    // question.
    SetPalMapInversed(true);
    EXPECT_EQ(widget->GetCursorAt(at).get(), widgetCursor.get());
    Button(false, 200, 150);
}

TEST_F(PalMapInterfTest, WithoutAMinimapTheWidgetShowsAndSteersNothing) {
    // The reset comes before the widget is made, so the widget finds no minimap to show.
    PalMapReset();
    MakeWidget();
    EXPECT_EQ(widget->GetFlatMapInterf(), nullptr);
    GetPresentationManager()->PresentFrame();
    EXPECT_TRUE(renderer->draws.empty());
    // With a minimap this same click would move the view to (0, 20).
    Button(true, 160, 130);
    Button(false, 160, 130);
    EXPECT_EQ(Centre(), CKyPoint(20, 20));
}

TEST_F(PalMapInterfTest, TheWidgetKeepsTheMinimapAlive) {
    MakeWidget();
    // The temporary holder is gone after this line; from the reset on, the plain pointer stays
    // valid only because the widget holds the minimap.
    CFlatMap* flat = GetIsoViewHolder()->GetFlatMap();
    PalMapReset();
    EXPECT_FALSE(GetIsoViewHolder());
    // The flat map still follows the view and the widget still steers it.
    IsoEngineCenterOn(CKyPoint(30, 30), 0, 0);
    CKyPoint view;
    flat->GetView(&view, nullptr, nullptr);
    EXPECT_EQ(view, Centre());
    // The widget's middle shows the cell already in view, so the click must leave the centre where
    // it is.
    Button(true, 200, 150);
    Button(false, 200, 150);
    EXPECT_EQ(Centre(), view);
}

} // namespace
