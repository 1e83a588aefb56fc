/*
 * Checks how a dialog is drawn together with the interfaces stacked beneath it, and how it answers
 * on their behalf. Probes write their draws into the fixture's journal, and Take returns the
 * entries joined by commas and empties it, so an expected string holds only what happened since
 * the last Take or clear. A dialog draws what lies beneath it first and its children afterwards;
 * an occluder may enclose the first part, a blend override the second. The last test repeats this
 * over the real renderer and reads the blits recorded by the device.
 */
#include "Interface/CInterfDialog.h"

#include "Display2/CKyImage2Surface16.h"
#include "Display2/CLockedSurface.h"
#include "Display2/CRendererImpl.h"
#include "Interface/CPictureInterf.h"
#include "InterfTestFixture.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kytest::InterfProbe;
using kytest::InterfTest;

// A dialog whose opacity, opaque area and blend override the test chooses; notes its own draw.
class DialogProbe : public CInterfDialog {
public:
    // The journal is kept as a bare pointer and written on every draw, so it must outlive the
    // dialog.
    DialogProbe(kytest::InterfJournal* j, std::string n) : m_journal(j), m_name(std::move(n)) {}

    // The name is noted before the base class draws, so it stands ahead of the entries that the
    // base draw causes: the interfaces beneath, then the children.
    void Draw(IKyRenderer2* target) override {
        m_journal->push_back(m_name + " draw");
        CInterfDialog::Draw(target);
    }
    bool IsOpaque() override { return opaque; }
    const CKyRect* GetOpaqueArea() override { return &opaqueArea; }
    // Opens the override setter to the tests. -1 means no override, while 0 is a real one: the
    // cases below expect blend 0 to be set and cleared just as 300 is.
    void Blend(int32_t blend) { SetBlendOverride(blend); }
    // A child probe noting its draws as "<dialog name> child draw".
    void Child() {
        CKyRect area(10, 10, 20, 20);
        AddChild(new InterfProbe(m_journal, m_name + " child", this, &area));
    }

    bool opaque = false;
    // Used as the occluder only while opaque is true and no blend override is set.
    CKyRect opaqueArea{100, 50, 300, 250};

private:
    kytest::InterfJournal* m_journal;
    std::string m_name;
};

// The frames read as nested brackets. Each dialog notes itself, draws the next interface down, and
// adds its own children once that returns, so the child entries come out in the reverse order of
// the stack, bottom first.
TEST_F(InterfTest, DialogDrawsTheStackBeneathThenItsChildren) {
    struct Case {
        const char* what;
        bool upperOpaque;
        int32_t upperBlend;
        bool lowerOpaque;
        std::string frame;
    } cases[] = {
        {"plain dialogs", false, -1, false,
         "upper draw, lower draw, screen draw, screen child draw, lower child draw, upper child draw"},
        // The occluder covers only what lies beneath the dialog, never its own children.
        {"opaque upper", true, -1, false,
         "upper draw, occluder 100,50,300,250, lower draw, screen draw, screen child draw, lower child draw, "
         "pop occluder, upper child draw"},
        {"both opaque", true, -1, true,
         "upper draw, occluder 100,50,300,250, lower draw, occluder 100,50,300,250, screen draw, "
         "screen child draw, pop occluder, lower child draw, pop occluder, upper child draw"},
        // Under an override the beneath is drawn whole and keeps its own blending.
        {"additive upper", true, 300, false,
         "upper draw, lower draw, screen draw, screen child draw, lower child draw, blend 300, "
         "upper child draw, clear blend"},
        {"opaque blend 0", true, 0, false,
         "upper draw, lower draw, screen draw, screen child draw, lower child draw, blend 0, upper child "
         "draw, "
         "clear blend"},
    };
    // Each case builds its own stack of three, screen, lower and upper, because the one before it
    // was deleted at the end of the loop.
    for (const Case& c : cases) {
        InterfProbe* screen = Root("screen", true);
        CKyRect area(0, 0, 5, 5);
        screen->AddChild(new InterfProbe(&journal, "screen child", screen, &area));
        auto* lower = new DialogProbe(&journal, "lower");
        lower->Child();
        lower->opaque = c.lowerOpaque;
        ASSERT_TRUE(interf->PushInterface(lower));
        auto* upper = new DialogProbe(&journal, "upper");
        upper->Child();
        upper->opaque = c.upperOpaque;
        upper->Blend(c.upperBlend);
        ASSERT_TRUE(interf->PushInterface(upper));
        // Pushing notes activations, which are not part of the expected frame.
        journal.clear();

        // Drawing the top directly, without a presentation frame, keeps the virtual screen entries
        // out of the journal.
        interf->GetTopInterface()->Draw(renderer);
        EXPECT_EQ(Take(), c.frame) << c.what;
        // Drawing never changes the override.
        EXPECT_EQ(upper->GetBlendOverride(), c.upperBlend) << c.what;
        // Deletes the whole stack; the deletions are noted too, hence the second clear.
        interf->ClearInterfaces();
        journal.clear();
    }
}

// With nothing beneath, an opaque dialog still sets and removes its occluder, but no draw stands
// between the two entries.
TEST_F(InterfTest, DialogAloneDrawsOnlyItsChildren) {
    auto* dialog = new DialogProbe(&journal, "dialog");
    // The dialog was given no area and is not pushed yet, but already covers the full screen,
    // which pushing requires.
    EXPECT_EQ(*dialog->GetArea(), *interf->GetScreenArea());
    EXPECT_EQ(dialog->GetBlendOverride(), -1);
    dialog->Child();
    dialog->opaque = true;
    ASSERT_TRUE(interf->PushInterface(dialog));
    // There is no interface below to ask, so these are the dialog's own default answers.
    EXPECT_TRUE(dialog->WantsBackground());
    EXPECT_FALSE(dialog->UsesDisplayCoordinates());
    journal.clear();
    interf->GetTopInterface()->Draw(renderer);
    EXPECT_EQ(Take(), "dialog draw, occluder 100,50,300,250, pop occluder, dialog child draw");
}

TEST_F(InterfTest, DialogAnswersAsTheInterfaceBeneath) {
    for (bool wants : {false, true}) {
        InterfProbe* screen = Root("screen", true);
        screen->wantsBackground = wants;
        // The two answers are kept opposite, so a dialog that mixed them up would fail in both
        // rounds.
        screen->displayCoordinates = !wants;
        auto* lower = new DialogProbe(&journal, "lower");
        ASSERT_TRUE(interf->PushInterface(lower));
        auto* upper = new DialogProbe(&journal, "upper");
        ASSERT_TRUE(interf->PushInterface(upper));
        // Through the lower dialog down to the screen.
        EXPECT_EQ(upper->WantsBackground(), wants);
        EXPECT_EQ(upper->UsesDisplayCoordinates(), !wants);

        // The manager asks the top: the screen's answers decide the background and virtual screen.
        journal.clear();
        GetPresentationManager()->PresentFrame();
        // Kept in a string because Take empties the journal and two checks need the frame.
        const std::string frame = Take();
        // The virtual screen is used when displayCoordinates is false, which here is the round
        // where wants is true.
        EXPECT_EQ(frame.find("virtual") != std::string::npos, wants) << frame;
        EXPECT_NE(frame.find("upper draw, lower draw, screen draw"), std::string::npos) << frame;
        interf->ClearInterfaces();
        journal.clear();
    }
}

// A square of one colour.
class DialogSolid : public CKyImage2Surface16 {
public:
    explicit DialogSolid(int32_t side) : CKyImage2Surface16(side, side, 0, 255) {}
    void WritePixels(CLockedSurface& surface) override { surface.FillRect(0x7BEF, surface.GetArea()); }
};

// Puts a square picture of one colour at x, y in the parent's child list. With side 32 at 150,100
// it covers 150,100 to 182,132, wholly inside the dialog's opaque area of 100,50 to 300,250; at
// 400,100 it lies outside.
void DialogPicture(CInterface* parent, int32_t x, int32_t y, int32_t side) {
    const CKyRect area(x, y, x + side, y + side);
    auto* picture = new CPictureInterf(parent, &area);
    parent->AddChild(picture);
    picture->SetImage(new DialogSolid(side), CKyPoint(0, 0));
}

// Over the real renderer on a recording device with hardware blending: the device's blits show
// what the occluder kept from being drawn and which blend kind each picture got.
TEST_F(InterfTest, DialogOverTheRendererCullsWhatItHidesAndBlendsOnlyItsChildren) {
    struct Case {
        const char* what;
        int32_t blend;
        std::vector<std::string> blits;
    } cases[] = {
        // The picture wholly under the opaque area is not drawn.
        {"opaque", -1, {"400,100 b255", "120,60 b255"}},
        {"additive", 300, {"150,100 b255", "400,100 b255", "120,60 b300"}},
    };
    for (const Case& c : cases) {
        // The fixture's managers have to go first, since a second interface manager is refused
        // while one exists.
        ReleaseManagers();
        const CKyPoint screen(800, 600);
        ASSERT_TRUE(manager->PlaceWindow(&screen));
        kytest::RecordingRasterizerOptions options;
        options.hardwareBlending = true;
        auto factory = std::make_unique<kytest::RecordingRasterizerFactory>(options);
        // The journal is fetched now because the factory is moved away on the next line.
        const std::shared_ptr<kytest::RasterizerJournal> device = factory->Journal();
        ASSERT_TRUE(CreatePresentationManager(nullptr, std::move(factory), manager, CRendererCreateInfo()));
        ASSERT_TRUE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 7));
        interf = GetInterfManager();

        InterfProbe* beneath = Root("screen", true);
        DialogPicture(beneath, 150, 100, 32);
        DialogPicture(beneath, 400, 100, 32);
        auto* dialog = new DialogProbe(&journal, "dialog");
        dialog->opaque = true;
        dialog->Blend(c.blend);
        // This picture also lies inside the opaque area, but is still drawn: the occluder is
        // removed before the dialog's children are reached.
        DialogPicture(dialog, 120, 60, 16);
        ASSERT_TRUE(interf->PushInterface(dialog));

        // The first frame uploads the textures.
        GetPresentationManager()->PresentFrame();
        // Drops what the first frame recorded, so only the blits of the second are compared.
        device->Clear();
        GetPresentationManager()->PresentFrame();
        std::vector<std::string> blits;
        // Each blit becomes its position and blend value, as in 120,60 b300 for the dialog's
        // picture under the override; the pictures beneath stay at b255.
        for (const kytest::RecordedBlit& b : device->blits)
            blits.push_back(std::to_string(b.at.x) + "," + std::to_string(b.at.y) + " b" +
                            std::to_string(b.blend));
        EXPECT_EQ(blits, c.blits) << c.what;
    }
}

} // namespace
