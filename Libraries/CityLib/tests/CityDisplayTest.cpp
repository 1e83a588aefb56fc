/*
 * Checks which capital pictures the display places, hides, outlines and finds, and how one placed
 * picture waits, animates and plays its sound. The first group fills the fixture's store with
 * human buildings and one dwarf building, shows and hides them through CCityDisplay and reads the
 * result from the engine's drawing, the journal and the marks on the layers. The second group
 * builds CCity2DImage directly and steps it by calling Update, one call for each tick. Both lean
 * on the noted loaders that the fixture installs before each test.
 */
#include "CityLib/CCity2DImage.h"
#include "CityLib/CCityDisplay.h"
#include "CityLib/tests/CityTestFixture.h"
#include "Display2/C2DEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace citytest;

namespace {

const CNorvastID kDisplayA("G000BB0001");
const CNorvastID kDisplayB("G000BB0002"); // replaces A
const CNorvastID kDisplayC("G000BB0003"); // A's layer, its area over A's
const CNorvastID kDisplayD("G000BB0004"); // no pictures, replaces A
const CNorvastID kDisplayE("G000BB0005");
const CNorvastID kDisplayDwarf("G000BB0009");

class CityDisplayCases : public CityDisplayTest {
protected:
    // The base SetUp comes first because it creates the store. The order of the Add calls matters
    // too: A and C overlap, and the hit test expects C, added later, to win.
    void SetUp() override {
        CityDisplayTest::SetUp();
        CCityBuilding* base = store->Add(LRaceCategory::L_HUMAN, CNorvastID());
        base->AddLayer(Layer("BASE", 0, {100, 50}, {0, 0, 50, 50}));
        base->AddLayer(Layer("FLAG", 1, {500, 20}));
        store->Add(LRaceCategory::L_HUMAN, kDisplayA)->AddLayer(Layer("A", 10, {30, 90}, {30, 90, 149, 169}));
        CCityBuilding* b = store->Add(LRaceCategory::L_HUMAN, kDisplayB);
        b->SetReplaced(kDisplayA);
        b->AddLayer(Layer("B", 10, {30, 90}, {30, 90, 149, 169}));
        store->Add(LRaceCategory::L_HUMAN, kDisplayC)
            ->AddLayer(Layer("C", 10, {100, 100}, {100, 100, 200, 200}));
        store->Add(LRaceCategory::L_HUMAN, kDisplayD)->SetReplaced(kDisplayA);
        store->Add(LRaceCategory::L_HUMAN, kDisplayE)
            ->AddLayer(Layer("E", 12, {300, 90}, {300, 90, 310, 100}));
        // The displays in these tests are not for dwarves, so the mark is set by hand to let a hit
        // test for that race answer.
        CCityLayer* other = Layer("OTHER", 10, {0, 0}, {0, 0, 500, 500});
        other->SetShown(true);
        store->Add(LRaceCategory::L_DWARF, kDisplayDwarf)->AddLayer(other);
    }
    bool Shown(const CNorvastID& id) {
        const CCityBuilding* b = store->Find(LRaceCategory::L_HUMAN, id);
        return b && !b->Layers().empty() && b->Layers()[0]->IsShown();
    }
};

TEST_F(CityDisplayCases, BaseGroundStartsAtTheOriginAndOtherLayersKeepTheirPlace) {
    CCityDisplay display(store, LRaceCategory::L_HUMAN);
    // The origin is the base layer's own position. The base picture is then drawn at (0, 0), while
    // FLAG keeps its (500, 20) unshifted.
    EXPECT_EQ(display.GetOrigin(), CKyPoint(100, 50));
    EXPECT_TRUE(display.ShowBuilding(CNorvastID(), false, false));
    EXPECT_EQ(Drawn(display), (std::vector<std::string>{"BASE at 0,0", "FLAG at 500,20"}));
    // After the marks are cleared the base stays in the engine, but no layer counts as taken.
    EXPECT_TRUE(display.ClearShownMarks());
    EXPECT_TRUE(display.GetShownLayers().empty());
    CNorvastID found;
    // (10, 10) lies in the base's area (0, 0)-(50, 50), so the miss comes from the cleared mark
    // and not from the point.
    EXPECT_FALSE(display.FindBuildingAt(LRaceCategory::L_HUMAN, {10, 10}, &found));
    EXPECT_EQ(Drawn(display).size(), 2u);
    // A race without a base picture keeps the origin (0, 0); its buildings are refused.
    CCityDisplay undead(store, LRaceCategory::L_UNDEAD);
    EXPECT_EQ(undead.GetOrigin(), CKyPoint(0, 0));
    EXPECT_FALSE(undead.ShowBuilding(kDisplayA, false, false));
    EXPECT_FALSE(undead.HideBuilding(kDisplayA));
}

// Each case shows buildings in turn ("+A" shows, "+C!" forces, "-C" hides) and names what the
// engine then draws and which of the buildings count as shown.
struct DisplaySteps {
    const char* what;
    std::vector<std::string> steps;
    // One answer for each step, in the same order. The loop indexes both lists with the step's
    // number, so this one must not be shorter.
    std::vector<bool> answers;
    std::vector<std::string> drawn;
    std::vector<std::string> shownBuildings;
};

TEST_F(CityDisplayCases, ShowAndHideFollowTheTakenLayers) {
    // A, B and C share layer 10, while E has layer 12. In +A +C -C, C was never placed, yet hiding
    // it empties layer 10 and takes A's picture along; A's mark stays, so nothing is drawn and A
    // still counts as shown. In +A +E +D, hiding the replaced A empties layer 10 but leaves E, and
    // D answers false as it has nothing to place.
    const std::vector<DisplaySteps> cases = {
        {"a replaced building leaves first", {"+A", "+B"}, {true, true}, {"B at 30,90"}, {"B"}},
        {"a taken layer places nothing unless forced, yet counts as shown",
         {"+A", "+C"},
         {true, true},
         {"A at 30,90"},
         {"A", "C"}},
        {"forced, both pictures share the layer",
         {"+A", "+C!"},
         {true, true},
         {"A at 30,90", "C at 100,100"},
         {"A", "C"}},
        {"hiding either removes the whole engine layer", {"+A", "+C", "-C"}, {true, true, true}, {}, {"A"}},
        {"hiding a building whose layers are not taken changes nothing",
         {"+E", "-A"},
         {true, true},
         {"E at 300,90"},
         {"E"}},
        {"a building without pictures hides its replaced one, then answers false",
         {"+A", "+E", "+D", "-D"},
         {true, true, false, false},
         {"E at 300,90"},
         {"E"}},
        {"a replaced building is not shown again", {"+A", "+B", "-B"}, {true, true, true}, {}, {}},
        {"a building of another race is refused", {"+X", "-X"}, {false, false}, {}, {}},
    };
    const std::map<std::string, CNorvastID> ids = {{"A", kDisplayA}, {"B", kDisplayB}, {"C", kDisplayC},
                                                   {"D", kDisplayD}, {"E", kDisplayE}, {"X", kDisplayDwarf}};
    for (const DisplaySteps& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CCityDisplay display(store, LRaceCategory::L_HUMAN);
            for (size_t i = 0; i < c.steps.size(); ++i) {
                const std::string& step = c.steps[i];
                const CNorvastID id = ids.at(step.substr(1, 1));
                // The length of the step carries the force flag: "+C" has size 2 and is not
                // forced, "+C!" has size 3 and is.
                const bool answer = step[0] == '+' ? display.ShowBuilding(id, step.size() > 2, false)
                                                   : display.HideBuilding(id);
                EXPECT_EQ(answer, c.answers[i]) << step;
            }
            EXPECT_EQ(Drawn(display), c.drawn);
            std::vector<std::string> shown;
            for (const char* name : {"A", "B", "C", "E"})
                if (Shown(ids.at(name))) shown.emplace_back(name);
            EXPECT_EQ(shown, c.shownBuildings);
            // The marks live in the store's layers and the store serves all the cases, so without
            // this the next case would start with layers already taken.
            display.ClearShownMarks();
        }
        // Whatever the engine held went with the display.
        const std::vector<std::string> all = Take();
        // Drawn cuts its own entries out of the journal and each case ends with Take, so the list
        // covers this case alone. After +A +C! it has one made and one deleted entry for both A
        // and C.
        for (const char* name : {"A", "B", "C", "E"})
            EXPECT_EQ(std::count(all.begin(), all.end(), std::string(name) + " made"),
                      std::count(all.begin(), all.end(), std::string(name) + " deleted"))
                << name;
    }
}

TEST_F(CityDisplayCases, TheReplacedBuildingsPicturesGoBeforeTheNewOnesAreMade) {
    CCityDisplay display(store, LRaceCategory::L_HUMAN);
    ASSERT_TRUE(display.ShowBuilding(kDisplayA, false, false));
    Take();
    ASSERT_TRUE(display.ShowBuilding(kDisplayB, false, false));
    EXPECT_EQ(Take(), (std::vector<std::string>{"A deleted", "B made"}));
}

TEST_F(CityDisplayCases, FindBuildingAtAnswersTheLaterBuildingWithBordersInside) {
    CCityDisplay display(store, LRaceCategory::L_HUMAN);
    ASSERT_TRUE(display.ShowBuilding(kDisplayA, false, false));
    ASSERT_TRUE(display.ShowBuilding(kDisplayC, true, false));
    struct Probe {
        CKyPoint point;
        bool found;
        CNorvastID id;
    };
    // The two misses lie just outside: x 150 is one past A's right border while y 90 is above C's
    // top, and x 201 is one past C's right border. (99, 169) is one column left of C, so A
    // answers.
    const Probe probes[] = {
        {{120, 120}, true, kDisplayC}, // inside both: the one added later to the store
        {{30, 90}, true, kDisplayA},   // the top-left border
        {{149, 169}, true, kDisplayC}, // A's bottom-right border lies in C's area too
        {{99, 169}, true, kDisplayA},  {{150, 90}, false, CNorvastID()}, {{201, 150}, false, CNorvastID()},
    };
    for (const Probe& p : probes) {
        // Starts with a wrong id, so a miss passes only if the call itself resets it to the
        // default id.
        CNorvastID out = kDisplayE;
        EXPECT_EQ(display.FindBuildingAt(LRaceCategory::L_HUMAN, p.point, &out), p.found)
            << p.point.x << "," << p.point.y;
        EXPECT_EQ(out, p.id) << p.point.x << "," << p.point.y;
    }
    // Another race's buildings are asked by their own marks.
    CNorvastID out;
    EXPECT_TRUE(display.FindBuildingAt(LRaceCategory::L_DWARF, {400, 400}, &out));
    EXPECT_EQ(out, kDisplayDwarf);
}

TEST_F(CityDisplayCases, OutlineFollowsTheLayersAreaOnlyWhenAsked) {
    CCityDisplay display(store, LRaceCategory::L_HUMAN);
    ASSERT_TRUE(display.ShowBuilding(kDisplayE, false, true));
    ASSERT_TRUE(images->last);
    // The placed picture is the engine's only element of layer 13.
    auto* placed = dynamic_cast<CCity2DImage*>(display.GetEngine()->GetMap()->GetElement(1));
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->HasOutline());
    EXPECT_EQ(placed->GetOutlineRect(), CKyRect(300, 90, 310, 100));
    ASSERT_TRUE(display.HideBuilding(kDisplayE));
    ASSERT_TRUE(display.ShowBuilding(kDisplayE, false, false));
    // HideBuilding removed the first picture, yet the new one is element 2: the map does not give
    // number 1 out again.
    placed = dynamic_cast<CCity2DImage*>(display.GetEngine()->GetMap()->GetElement(2));
    ASSERT_TRUE(placed);
    EXPECT_FALSE(placed->HasOutline());
}

TEST_F(CityDisplayCases, PictureThatDidNotLoadTakesItsPlaceAndIsReported) {
    // LOST is not among the names the noted images know, so GetImage answers null. The display
    // still places an element, with a size of 8 by 8, one frame and nothing to draw.
    store->Add(LRaceCategory::L_HUMAN, CNorvastID("G000BB0006"))->AddLayer(Layer("LOST", 20, {5, 6}));
    CCityDisplay display(store, LRaceCategory::L_HUMAN);
    EXPECT_TRUE(display.ShowBuilding(CNorvastID("G000BB0006"), false, false));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CityLoaders: Error of type IMAGE with 'LOST'"}));
    auto* placed = dynamic_cast<CCity2DImage*>(display.GetEngine()->GetMap()->GetElement(1));
    ASSERT_TRUE(placed);
    CKyPoint size;
    EXPECT_EQ(*placed->GetSize(&size), CKyPoint(8, 8));
    EXPECT_EQ(placed->GetFrameCount(), 1u);
    EXPECT_EQ(placed->GetFrame(), 0u);
    EXPECT_TRUE(Drawn(display).empty());
    // No animation either: ticks change nothing.
    for (int i = 0; i < 3; ++i)
        placed->Update();
    EXPECT_EQ(placed->GetFrame(), 0u);
}

TEST_F(CityDisplayCases, InterfaceActivationSwitchesTheLoadersUnlessFromTheWindow) {
    CCityDisplay display(store, LRaceCategory::L_HUMAN);
    std::unique_ptr<CInterface> interf(display.CreateInterface(nullptr, CKyRect(0, 0, 799, 599)));
    refcount_ptr<CCityLoaders> loaders = CCityLoaders::GetRef();
    // The second argument marks a change that comes from the window, and such a call leaves the
    // loaders as they are in both directions. With false there the loaders switch, and the sounds
    // follow them.
    interf->OnActivate(true, true);
    EXPECT_FALSE(loaders->IsActive());
    interf->OnActivate(true, false);
    EXPECT_TRUE(loaders->IsActive());
    EXPECT_TRUE(sounds->active);
    interf->OnActivate(false, true);
    EXPECT_TRUE(loaders->IsActive());
    interf->OnActivate(false, false);
    EXPECT_FALSE(loaders->IsActive());
    EXPECT_FALSE(sounds->active);
}

// ---- the placed picture ----

class City2DImageTest : public CityDisplayTest {};

TEST_F(City2DImageTest, DelaysAreWholeSecondsFrom0To15) {
    struct Case {
        int seconds, random;
        // With a random part the upper end is (seconds + random) * 1000 - 1: 2 and 1 give 2000 to
        // 2999, 15 and 15 give 15000 to 29999. With random 0 the countdown is exactly seconds *
        // 1000.
        int least, most; // the countdown drawn, both included
    };
    const Case cases[] = {
        {3, 0, 3000, 3000}, {16, 0, 7000, 7000}, {-1, 5, 7000, 7000},    {3, 16, 7000, 7000},
        {0, 0, 0, 0},       {2, 1, 2000, 2999},  {15, 15, 15000, 29999},
    };
    for (const Case& c : cases) {
        CCity2DImage image(nullptr);
        // A first delay of 7 seconds makes a refused call visible: 16, -1 or a random part of 16
        // must leave 7000 in place.
        image.SetDelay(7, 0);
        image.SetDelay(c.seconds, c.random);
        EXPECT_GE(image.GetCountdown(), c.least) << c.seconds << " " << c.random;
        EXPECT_LE(image.GetCountdown(), c.most) << c.seconds << " " << c.random;
    }
}

TEST_F(City2DImageTest, OutlineRectangle) {
    // A negative coordinate turns its whole corner into (0, 0) before the corners are compared.
    // (-3, 4) thus loses its 4 as well, while (20, -1) as second corner becomes (0, 0), lies
    // before (5, 5) and is refused as reversed. A rectangle without width is stored but switches
    // the outline off.
    struct Case {
        const char* what;
        CKyPoint p1, p2;
        CKyRect rect;
        bool outline;
    };
    // Each starts from the outline (1, 2)-(30, 40).
    const Case cases[] = {
        {"a line deletes the outline", {10, 10}, {10, 40}, {10, 10, 10, 40}, false},
        {"a reversed rectangle changes nothing", {5, 5}, {1, 1}, {1, 2, 30, 40}, true},
        {"a negative corner counts as (0, 0)", {-3, 4}, {20, 30}, {0, 0, 20, 30}, true},
        {"a negative second corner makes the rectangle reversed", {5, 5}, {20, -1}, {1, 2, 30, 40}, true},
        {"both at zero: no outline", {0, 0}, {0, 0}, {0, 0, 0, 0}, false},
        {"a rectangle", {2, 3}, {40, 50}, {2, 3, 40, 50}, true},
    };
    for (const Case& c : cases) {
        CCity2DImage image(nullptr);
        image.SetOutlineRect({1, 2}, {30, 40});
        ASSERT_TRUE(image.HasOutline());
        image.SetOutlineRect(c.p1, c.p2);
        EXPECT_EQ(image.GetOutlineRect(), c.rect) << c.what;
        EXPECT_EQ(image.HasOutline(), c.outline) << c.what;
    }
}

TEST_F(City2DImageTest, TheAnimatorTicksThePictureFromItsCreationUntilItGoes) {
    auto& list = presentation.Renderer().animations66;
    {
        CCity2DImage image(nullptr);
        EXPECT_EQ(std::count(list.begin(), list.end(), static_cast<IKyAnimation*>(&image)), 1);
    }
    EXPECT_TRUE(list.empty());
}

// Each tick takes 66 ms off the countdown: 30 ticks take 1980 of the 2000 and leave 20, the 31st
// stops at 0 instead of going below, and the 32nd finds 0 and starts the picture.
TEST_F(City2DImageTest, TwoSecondDelayStartsTheStoppedAnimationOnThe32ndTickWithItsSound) {
    CCityLoaders::GetRef()->Activate();
    CCity2DImage image(images->GetImage("FLAG", false));
    NotedPicture* picture = images->last;
    image.SetDelay(2, 0);
    image.SetSoundName("FLAG");
    for (int tick = 1; tick <= 31; ++tick) {
        image.Update();
        ASSERT_FALSE(picture->IsAnimating()) << tick;
        if (tick == 30) {
            EXPECT_EQ(image.GetCountdown(), 20);
        }
    }
    EXPECT_EQ(image.GetCountdown(), 0);
    EXPECT_TRUE(sounds->played.empty());
    image.Update();
    EXPECT_TRUE(picture->IsAnimating());
    // Starting moves the picture to frame 1, because frame 0 on a running picture is what ends the
    // play on a later tick.
    EXPECT_EQ(picture->GetFrame(), 1u);
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"FLAG"}));
    // The play runs on through the last frame; back at frame 0 it stops and waits again.
    picture->SetFrame(2);
    image.Update();
    EXPECT_TRUE(picture->IsAnimating());
    picture->SetFrame(0);
    image.Update();
    EXPECT_FALSE(picture->IsAnimating());
    EXPECT_EQ(image.GetCountdown(), 2000);
    // The tick that stopped the picture only refilled the countdown, so the full 32 ticks are
    // needed again.
    for (int tick = 1; tick <= 31; ++tick)
        image.Update();
    EXPECT_FALSE(picture->IsAnimating());
    image.Update();
    EXPECT_TRUE(picture->IsAnimating());
    EXPECT_EQ(sounds->played.size(), 2u);
}

TEST_F(City2DImageTest, SoundsStartWithTheirAnimationsOnlyWhileTheLoadersAreActive) {
    // Delays never set: the picture starts on the first tick after each stop.
    CCity2DImage image(images->GetImage("FLAG", false));
    NotedPicture* picture = images->last;
    image.SetSoundName("FLAG");
    image.Update();
    EXPECT_TRUE(picture->IsAnimating());
    EXPECT_TRUE(sounds->played.empty());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CityLoaders: Error of type SOUND with 'FLAG'"}));

    CCityLoaders::GetRef()->Activate();
    picture->SetFrame(0);
    image.Update(); // stops
    image.Update(); // starts again, now with its sound
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"FLAG"}));
    CCityLoaders::GetRef()->Deactivate();
    picture->SetFrame(0);
    // This tick sees frame 0 and stops the picture; the next one starts it and asks for the sound.
    // That refusal logs the second error, the first being from before Activate.
    image.Update();
    image.Update();
    EXPECT_EQ(sounds->played.size(), 1u);
    EXPECT_EQ(log.Count("Error of type SOUND"), 2);

    // A picture of one frame never starts, and a picture without a sound name plays none.
    CCity2DImage still(images->GetImage("A", false));
    // With the loaders active again, the silence below comes from the single frame and the missing
    // sound name, not from inactive loaders.
    CCityLoaders::GetRef()->Activate();
    for (int i = 0; i < 3; ++i)
        still.Update();
    EXPECT_FALSE(images->last->IsAnimating());
    CCity2DImage silent(images->GetImage("FLAG", false));
    silent.Update();
    EXPECT_TRUE(images->last->IsAnimating());
    EXPECT_EQ(sounds->played.size(), 1u);
}

} // namespace
