#include "IsoEngine/IsoEngine.h"

#include "Display2/C2DEngine.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoGeometry.h"
#include "IsoEngine/IsoGroundPictures.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kytest::NotingImage;

// An indexer that notes its deletion.
class IsoNotingIndexer : public IIsoGroundIndexer {
public:
    explicit IsoNotingIndexer(std::vector<std::string>* journal, int32_t seed = 0)
        : m_journal(journal), m_seed(seed) {}
    ~IsoNotingIndexer() override { m_journal->push_back("indexer deleted"); }
    void Reshuffle() override {}
    int32_t GetVariant(const CKyPoint&) override { return 0; }
    int32_t GetSeed() const override { return m_seed; }

private:
    std::vector<std::string>* m_journal;
    int32_t m_seed;
};

class IsoHearing : public IIsoCBScroll {
public:
    IsoHearing(std::vector<std::string>* journal, std::string name)
        : m_journal(journal), m_name(std::move(name)) {}
    void OnScroll(const CKyPoint& c, CIsoEngine*) override {
        heard.push_back(c);
        m_journal->push_back(m_name + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    }
    std::vector<CKyPoint> heard;

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

std::string IsoJoin(std::vector<std::string>& journal) {
    std::string text;
    for (const std::string& e : journal)
        text += (text.empty() ? "" : "; ") + e;
    journal.clear();
    return text;
}

CKyPoint IsoScrollPosition() {
    refcount_ptr<CIsoEngine> engine;
    IsoEngineAcquire(engine);
    return engine->Get2DEngine()->GetViewPosition();
}

CKyPoint IsoCentreCell() {
    CKyPoint c;
    IsoEngineGetCenterCell(c, nullptr, nullptr);
    return c;
}

class IsoEngineFixture : public ::testing::Test {
protected:
    void TearDown() override { IsoEngineDestroy(); }
    // An n map seen through a 640 x 480 view at the screen's corner.
    void Make(int32_t n, CKyRect view = CKyRect(0, 0, 640, 480)) {
        ASSERT_TRUE(IsoEngineCreate(n, new IsoNotingIndexer(&journal)));
        IsoEngineSetViewRect(view);
    }
    NotingImage* Image(const std::string& name, CKyPoint size = CKyPoint(10, 20)) {
        return new NotingImage(&journal, name, size);
    }
    // What the 2D engine draws, in its order.
    std::string Drawn() {
        refcount_ptr<CIsoEngine> engine;
        IsoEngineAcquire(engine);
        // A view at world (-big, -big) drawn to the screen's (-big, -big): screen = world.
        const int32_t big = 100000;
        const CKyRect all(-big, -big, big, big);
        C2DEngine* engine2d = engine->Get2DEngine();
        const CKyRect bounds = engine2d->GetViewBounds();
        const CKyPoint before = engine2d->GetViewPosition();
        engine2d->SetViewBounds(all);
        engine2d->SetViewPosition(CKyPoint(-big, -big), false);
        engine2d->Draw(nullptr, all);
        engine2d->SetViewBounds(bounds);
        engine2d->SetViewPosition(before, false);
        std::string text = IsoJoin(journal);
        const std::string clip = " clip -100000,-100000,100000,100000";
        for (size_t at = text.find(clip); at != std::string::npos; at = text.find(clip))
            text.erase(at, clip.size());
        return text;
    }

    std::vector<std::string> journal;
};

TEST_F(IsoEngineFixture, CreationRefusesSmallHugeAndSecondMapsAndFreesTheIndexer) {
    struct Case {
        int32_t n;
        bool created;
    };
    for (const Case c :
         {Case{2, false}, Case{-5, false}, Case{1025, false}, Case{3, true}, Case{1024, true}}) {
        EXPECT_EQ(IsoEngineCreate(c.n, new IsoNotingIndexer(&journal)), c.created) << c.n;
        if (c.created) {
            EXPECT_EQ(IsoEngineGetMapSize(), CKyPoint(c.n, c.n));
            EXPECT_FALSE(IsoEngineCreate(5, new IsoNotingIndexer(&journal)));
            EXPECT_EQ(IsoJoin(journal), "indexer deleted") << "the second engine's";
            IsoEngineDestroy();
        }
        EXPECT_EQ(IsoJoin(journal), "indexer deleted") << c.n;
    }
    // Nothing to act on without an engine.
    EXPECT_EQ(IsoEngineGetMapSize(), CKyPoint(0, 0));
    EXPECT_FALSE(IsoEngineScroll(0));
    EXPECT_FALSE(IsoEngineAddImage({0, 0}, &IsoLayers::FOG, Image("orphan"), 0, 0));
    EXPECT_EQ(IsoJoin(journal), "orphan deleted");
}

// The ground's transition variants come from the map seed the indexer was filled from: the same
// seed gives the same variants in a new engine, another seed others.
TEST_F(IsoEngineFixture, GroundTransitionsFollowTheIndexersSeed) {
    const auto variants = [&](int32_t seed) {
        IsoEngineDestroy();
        EXPECT_TRUE(IsoEngineCreate(6, new IsoNotingIndexer(&journal, seed)));
        refcount_ptr<CIsoEngine> engine;
        IsoEngineAcquire(engine);
        std::vector<int32_t> out;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                for (const GroundTransitionSlot& slot : engine->GetGround()->GetCell({x, y}).slots) {
                    out.push_back(slot.edgeVariant);
                    out.push_back(slot.cornerVariant);
                }
        return out;
    };
    const std::vector<int32_t> first = variants(1234);
    EXPECT_EQ(first, variants(1234));
    EXPECT_NE(first, variants(1235));
}

TEST_F(IsoEngineFixture, ImagesAreAddedReplacedMovedFoundAndRemoved) {
    Make(20);
    CIsoLayer low("LOW"), high("HIGH");
    low.SetValue(10);
    high.SetValue(600); // drawing group 1
    NotingImage* a = Image("a");
    ASSERT_TRUE(IsoEngineAddImage({2, 1}, &low, a, 3, -4));
    EXPECT_EQ(IsoEngineFindImage({2, 1}, &low), a);
    EXPECT_EQ(IsoEngineFindImage({2, 1}, &high), nullptr);
    EXPECT_EQ(IsoEngineFindImage({1, 2}, &low), nullptr);
    // Centred on the cell's centre, then shifted: (32 + 32 - 5 + 3, 48 + 16 - 10 - 4).
    EXPECT_EQ(Drawn(), "a at 62,50");

    // The same cell and layer: the old image goes first.
    NotingImage* b = Image("b");
    ASSERT_TRUE(IsoAddImage({2, 1}, &low, b, 0, 0));
    EXPECT_EQ(IsoJoin(journal), "a deleted");
    EXPECT_EQ(IsoFindImage({2, 1}, &low), b);

    // Group 1 at the top cell draws after group 0 at the bottom one.
    ASSERT_TRUE(IsoEngineAddImage({0, 0}, &high, Image("top"), 0, 0));
    ASSERT_TRUE(IsoEngineAddImage({19, 19}, &low, Image("bottom"), 0, 0));
    EXPECT_EQ(Drawn(), "b at 59,54; bottom at 27,614; top at 27,6");

    // A move changes the cell, the position and the depth; the record follows.
    ASSERT_TRUE(IsoMoveImage({2, 1}, &low, {19, 18}, 1, 1));
    EXPECT_EQ(IsoFindImage({2, 1}, &low), nullptr);
    EXPECT_EQ(IsoFindImage({19, 18}, &low), b);
    EXPECT_EQ(Drawn(), "b at 60,599; bottom at 27,614; top at 27,6");
    // Onto an occupied place: what was there goes.
    ASSERT_TRUE(IsoEngineMoveImage({19, 18}, &low, {19, 19}, 0, 0));
    EXPECT_EQ(IsoJoin(journal), "bottom deleted");
    EXPECT_EQ(IsoFindImage({19, 19}, &low), b);
    EXPECT_FALSE(IsoEngineMoveImage({5, 5}, &low, {6, 6}, 0, 0));
    EXPECT_FALSE(IsoEngineMoveImage({19, 19}, &low, {20, 6}, 0, 0));

    EXPECT_TRUE(IsoRemoveImage({19, 19}, &low));
    EXPECT_EQ(IsoJoin(journal), "b deleted");
    EXPECT_FALSE(IsoRemoveImage({19, 19}, &low));
    EXPECT_FALSE(IsoEngineRemoveImage({0, 0}, &low));
    EXPECT_EQ(IsoEngineFindImage({0, 0}, &high) != nullptr, true);
}

TEST_F(IsoEngineFixture, RefusedImagesAreFreed) {
    Make(10);
    CIsoLayer layer("L"), unloaded("U"), huge("H");
    layer.SetValue(8);
    huge.SetValue(4096); // beyond the key's 12 bits
    struct Case {
        const char* what;
        CKyPoint cell;
        const CIsoLayer* layer;
    };
    const Case cases[] = {
        {"left of the map", {-1, 0}, &layer},
        {"above the map", {0, -1}, &layer},
        {"right of the map", {10, 0}, &layer},
        {"below the map", {3, 10}, &layer},
        {"no layer", {1, 1}, nullptr},
        {"value above the key", {1, 1}, &huge},
        {"key 0 (an unloaded layer at 0, 0)", {0, 0}, &unloaded},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(IsoEngineAddImage(c.cell, c.layer, Image("x"), 0, 0)) << c.what;
        EXPECT_EQ(IsoJoin(journal), "x deleted") << c.what;
        EXPECT_EQ(IsoEngineFindImage(c.cell, c.layer), nullptr) << c.what;
    }
    EXPECT_FALSE(IsoEngineAddImage({1, 1}, &layer, nullptr, 0, 0));
    // An unloaded layer elsewhere is a real key.
    EXPECT_TRUE(IsoEngineAddImage({1, 0}, &unloaded, Image("u"), 0, 0));
}

TEST_F(IsoEngineFixture, LayerAndWholeRemovalsAndDestructionFreeEveryImage) {
    Make(10);
    CIsoLayer one("ONE"), two("TWO");
    one.SetValue(4);
    two.SetValue(6);
    ASSERT_TRUE(IsoEngineAddImage({1, 1}, &one, Image("one-a"), 0, 0));
    ASSERT_TRUE(IsoEngineAddImage({9, 9}, &one, Image("one-b"), 0, 0));
    ASSERT_TRUE(IsoEngineAddImage({1, 1}, &two, Image("two-a"), 0, 0));
    ASSERT_TRUE(IsoEngineAddImage({4, 0}, &two, Image("two-b"), 0, 0));
    EXPECT_TRUE(IsoRemoveLayerImages(&one));
    EXPECT_EQ(IsoJoin(journal), "one-a deleted; one-b deleted");
    EXPECT_NE(IsoFindImage({1, 1}, &two), nullptr);
    EXPECT_TRUE(IsoEngineRemoveAllImages());
    EXPECT_EQ(IsoJoin(journal), "two-a deleted; two-b deleted");
    ASSERT_TRUE(IsoEngineAddImage({2, 2}, &two, Image("last"), 0, 0));
    IsoEngineDestroy();
    EXPECT_EQ(IsoJoin(journal), "indexer deleted; last deleted");
}

TEST_F(IsoEngineFixture, ScrollLimitsRunBetweenTheCornerCellsCentres) {
    struct Case {
        int32_t n;
        CKyRect view;
        CKyRect limits;
    };
    const Case cases[] = {
        // x from the leftmost cell's centre (-608 + 32) to the rightmost's (608 + 32), minus half a view.
        {20, {0, 0, 800, 600}, {-976, -284, 240, 324}},
        // Odd sizes: the halves truncate.
        {20, {100, 50, 741, 531}, {-896, -224, 319, 383}},
        // One pixel narrower than the map (640 pixels): still the whole 64 (n - 1) sideways.
        {10, {0, 0, 639, 600}, {-575, -284, 0, 4}},
        // As wide as the map or wider: the view stays on the map's middle across, and only up and
        // down travel between the corner cells.
        {10, {0, 0, 640, 600}, {-288, -284, -288, 4}},
        {3, {0, 0, 1000, 600}, {-468, -284, -468, -220}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsoScrollLimits(c.n, c.view), c.limits) << c.n << " " << c.view.x2;

    Make(3, {0, 0, 1000, 600});
    EXPECT_FALSE(IsoEngineScroll(8));
    EXPECT_FALSE(IsoEngineScroll(-1));
}

// A view wider than the map does not scroll sideways: straight across is refused, a diagonal slides
// to straight down, and centring on a side cell keeps it in the middle. A narrower one scrolls across.
TEST_F(IsoEngineFixture, AViewWiderThanTheMapStaysCentredAcross) {
    Make(3, {0, 0, 1000, 600});
    const CKyPoint start = IsoScrollPosition();
    EXPECT_EQ(start.x, 32 - 500);
    EXPECT_FALSE(IsoEngineScroll(2));
    EXPECT_FALSE(IsoEngineScroll(6));
    EXPECT_EQ(IsoScrollPosition(), start);
    ASSERT_TRUE(IsoEngineScroll(4));
    EXPECT_EQ(IsoScrollPosition(), start + CKyPoint(0, 16));
    IsoEngineCenterOn({2, 0}, 0, 0);
    EXPECT_EQ(IsoScrollPosition().x, start.x);
    IsoEngineDestroy();

    Make(10, {0, 0, 639, 600});
    IsoEngineCenterOn({5, 5}, 0, 0);
    const CKyPoint narrow = IsoScrollPosition();
    ASSERT_TRUE(IsoEngineScroll(2));
    EXPECT_EQ(IsoScrollPosition(), narrow + CKyPoint(32, 0));
}

TEST_F(IsoEngineFixture, NewViewStartsCentredAndConvertsBetweenPointsAndCells) {
    // A view whose centre falls off the map is centred on the middle cell.
    Make(11, {0, 0, 640, 480});
    EXPECT_EQ(IsoCentreCell(), CKyPoint(5, 5));
    EXPECT_EQ(IsoScrollPosition(), CKyPoint(32 - 320, 160 + 16 - 240));
    IsoEngineDestroy();

    Make(20, {100, 50, 740, 530});
    IsoEngineCenterOn({10, 10}, 0, 0);
    int32_t dx = -1, dy = -1;
    CKyPoint c;
    IsoEngineGetCenterCell(c, &dx, &dy);
    EXPECT_EQ(c, CKyPoint(10, 10));
    EXPECT_EQ(CKyPoint(dx, dy), CKyPoint(0, 0));

    CKyPoint at;
    ASSERT_TRUE(IsoEngineCellToView({10, 10}, at));
    // The cell's box corner is 32, 16 up-left of the view's centre.
    EXPECT_EQ(at, CKyPoint(100 + 320 - 32, 50 + 240 - 16));
    CKyPoint cell, offset;
    EXPECT_TRUE(IsoEngineViewToCell({at.x + 32, at.y + 16}, cell, &offset));
    EXPECT_EQ(cell, CKyPoint(10, 10));
    EXPECT_EQ(offset, CKyPoint(32, 16));
    // The box's top-left pixel belongs to the left neighbour.
    EXPECT_TRUE(IsoEngineViewToCell(at, cell, &offset));
    EXPECT_EQ(cell, CKyPoint(9, 10));
    EXPECT_EQ(offset, CKyPoint(32, 16));
    // Outside the view: false, (0, 0).
    EXPECT_FALSE(IsoEngineViewToCell({99, 60}, cell, &offset));
    EXPECT_EQ(cell, CKyPoint(0, 0));
    EXPECT_FALSE(IsoEngineViewToCell({740, 60}, cell, nullptr));
    EXPECT_FALSE(IsoEngineCellToView({0, 0}, at));
}

TEST_F(IsoEngineFixture, CentringClampsAndTheListenersHearTheCellUnderTheCentre) {
    Make(20);
    IsoHearing first(&journal, "first"), second(&journal, "second");
    EXPECT_FALSE(IsoEngineAddScrollCallback(nullptr));
    EXPECT_TRUE(IsoEngineAddScrollCallback(&first));
    EXPECT_FALSE(IsoEngineAddScrollCallback(&first));
    EXPECT_TRUE(IsoEngineAddScrollCallback(&second));

    IsoEngineCenterOn({5, 7}, 0, 0);
    EXPECT_EQ(IsoJoin(journal), "first 5,7; second 5,7");
    // Above the top cell's centre: clamped to it.
    IsoEngineCenterOn({0, 0}, 0, -40);
    EXPECT_EQ(IsoJoin(journal), "first 0,0; second 0,0");
    EXPECT_EQ(IsoScrollPosition(), CKyPoint(32 - 320, 16 - 240));
    // Beyond the bottom cell, right of the rightmost: clamped to the corner cells' centres.
    IsoEngineCenterOn({19, 19}, 0, 100);
    EXPECT_EQ(IsoJoin(journal), "first 19,19; second 19,19");
    IsoEngineCenterOn({19, 0}, 300, 0);
    EXPECT_EQ(IsoJoin(journal), "first 19,0; second 19,0");
    // Off the map: ignored.
    const CKyPoint before = IsoScrollPosition();
    IsoEngineCenterOn({20, 3}, 0, 0);
    IsoEngineCenterOn({-1, 3}, 0, 0);
    EXPECT_EQ(IsoJoin(journal), "");
    EXPECT_EQ(IsoScrollPosition(), before);

    EXPECT_TRUE(IsoEngineRemoveScrollCallback(&first));
    EXPECT_FALSE(IsoEngineRemoveScrollCallback(&first));
    EXPECT_FALSE(IsoEngineRemoveScrollCallback(nullptr));
    IsoEngineCenterOn({8, 8}, 0, 0);
    EXPECT_EQ(IsoJoin(journal), "second 8,8");
}

// Scrolling one way until it fails: each step moves by half a tile straight or slides along the
// map's edge by one of the two neighbouring diagonals, the centre never leaves the map, and the last
// call leaves the position where it was: at the corner that way, or on the limit of that way (the
// 2D engine refuses a move past its limits before any slide is tried).
TEST_F(IsoEngineFixture, ScrollingSlidesAlongTheEdgeAndStopsAtTheCorner) {
    static constexpr int kMove[8][2] = {{0, -16}, {32, -16}, {32, 0},  {32, 16},
                                        {0, 16},  {-32, 16}, {-32, 0}, {-32, -16}};
    struct Case {
        int32_t direction;
        CKyPoint start;
        CKyPoint corner;
    };
    const int32_t n = 12;
    const Case cases[] = {
        {0, {0, 8}, {0, 0}},  {0, {8, 0}, {0, 0}},   {4, {11, 4}, {11, 11}}, {4, {4, 11}, {11, 11}},
        {6, {0, 3}, {0, 11}}, {6, {8, 11}, {0, 11}}, {2, {3, 0}, {11, 0}},   {2, {11, 8}, {11, 0}},
    };
    for (const Case& c : cases) {
        Make(n);
        IsoHearing hearing(&journal, "h");
        IsoEngineAddScrollCallback(&hearing);
        IsoEngineCenterOn(c.start, 0, 0);
        hearing.heard.clear();
        int slides = 0;
        for (int step = 0; step < 200; ++step) {
            const CKyPoint before = IsoScrollPosition();
            if (!IsoEngineScroll(c.direction)) {
                EXPECT_EQ(IsoScrollPosition(), before) << c.direction;
                break;
            }
            const CKyPoint after = IsoScrollPosition();
            const CKyPoint moved(after.x - before.x, after.y - before.y);
            const int left = (c.direction + 7) % 8, right = (c.direction + 1) % 8;
            const bool straight = moved == CKyPoint(kMove[c.direction][0], kMove[c.direction][1]);
            const bool slid = moved == CKyPoint(kMove[left][0], kMove[left][1]) ||
                              moved == CKyPoint(kMove[right][0], kMove[right][1]);
            EXPECT_TRUE(straight || slid) << c.direction << " moved " << moved.x << "," << moved.y;
            slides += slid ? 1 : 0;
            const CKyPoint centre = IsoCentreCell();
            EXPECT_TRUE(centre.x >= 0 && centre.y >= 0 && centre.x < n && centre.y < n);
            ASSERT_FALSE(hearing.heard.empty());
            EXPECT_EQ(hearing.heard.back(), centre);
        }
        EXPECT_GT(slides, 0) << c.direction << " from " << c.start.x << "," << c.start.y;
        refcount_ptr<CIsoEngine> engine;
        IsoEngineAcquire(engine);
        const CKyRect limits = engine->Get2DEngine()->GetViewBounds();
        const CKyPoint end = IsoScrollPosition();
        const bool onLimit =
            (c.direction == 0 && end.y == limits.y1) || (c.direction == 4 && end.y == limits.y2) ||
            (c.direction == 6 && end.x == limits.x1) || (c.direction == 2 && end.x == limits.x2);
        EXPECT_TRUE(IsoCentreCell() == c.corner || onLimit)
            << c.direction << " from " << c.start.x << "," << c.start.y;
        engine = refcount_ptr<CIsoEngine>();
        IsoEngineDestroy();
        journal.clear();
    }
}

TEST_F(IsoEngineFixture, DiagonalsAndTheTopCornerDoNotSlide) {
    Make(12);
    // On the top-left edge (x = 0): up-left leaves the map and does not slide.
    IsoEngineCenterOn({0, 6}, 0, 0);
    const CKyPoint before = IsoScrollPosition();
    EXPECT_FALSE(IsoEngineScroll(7));
    EXPECT_EQ(IsoScrollPosition(), before);
    EXPECT_FALSE(IsoEngineScroll(7));
    // Into the map it goes.
    EXPECT_TRUE(IsoEngineScroll(3));
    EXPECT_EQ(IsoScrollPosition(), CKyPoint(before.x + 32, before.y + 16));

    IsoEngineCenterOn({0, 0}, 0, 0);
    const CKyPoint top = IsoScrollPosition();
    for (int32_t d : {0, 1, 7}) {
        EXPECT_FALSE(IsoEngineScroll(d)) << d;
        EXPECT_EQ(IsoScrollPosition(), top) << d;
    }
}

TEST_F(IsoEngineFixture, SwitchesKeepTheirValues) {
    Make(5);
    EXPECT_TRUE(IsoEngineIsScrollingEnabled());
    EXPECT_TRUE(IsoEngineIsViewActive());
    EXPECT_EQ(IsoEngineGetViewOption(), 0);
    IsoEngineSetScrollingEnabled(false);
    IsoEngineSetViewActive(false);
    IsoEngineSetViewOption(40);
    EXPECT_FALSE(IsoEngineIsScrollingEnabled());
    EXPECT_FALSE(IsoEngineIsViewActive());
    EXPECT_EQ(IsoEngineGetViewOption(), 40);
}

// From the middle of each edge of the diamond, every direction: the outward diagonal fails with the
// position kept; a straight move whose centre would leave the map slides by the diagonal along the
// edge; everything else moves as asked.
TEST_F(IsoEngineFixture, EveryDirectionAtEachEdgeOfTheDiamond) {
    const CKyPoint none(0, 0), up(0, -16), upRight(32, -16), right(32, 0), downRight(32, 16), down(0, 16),
        downLeft(-32, 16), left(-32, 0), upLeft(-32, -16);
    struct Case {
        const char* edge;
        CKyPoint start;
        CKyPoint moves[8]; // by direction; none: refused
    };
    const Case cases[] = {
        {"top-left (x = 0)", {0, 6}, {up, upRight, right, downRight, down, downLeft, left, none}},
        // Up slides up-left, right slides down-right.
        {"top-right (y = 0)", {6, 0}, {upLeft, none, downRight, downRight, down, downLeft, left, upLeft}},
        // Right slides up-right, down slides down-left.
        {"bottom-right (x = n - 1)", {11, 6}, {up, upRight, upRight, none, downLeft, downLeft, left, upLeft}},
        {"bottom-left (y = n - 1)", {6, 11}, {up, upRight, right, downRight, down, none, left, upLeft}},
    };
    for (const Case& c : cases)
        for (int32_t d = 0; d < 8; ++d) {
            Make(12);
            IsoEngineCenterOn(c.start, 0, 0);
            const CKyPoint before = IsoScrollPosition();
            EXPECT_EQ(IsoEngineScroll(d), !(c.moves[d] == none)) << c.edge << " direction " << d;
            const CKyPoint after = IsoScrollPosition();
            EXPECT_EQ(CKyPoint(after.x - before.x, after.y - before.y), c.moves[d])
                << c.edge << " direction " << d;
            const CKyPoint centre = IsoCentreCell();
            EXPECT_TRUE(centre.x >= 0 && centre.y >= 0 && centre.x < 12 && centre.y < 12)
                << c.edge << " " << d;
            IsoEngineDestroy();
        }
}

} // namespace
