/*
 * Runs the map display over the sample scenario and compares what it places with what is expected.
 * The fixture writes an images folder, opens the library on it, loads the scenario, numbers the
 * iso layers, creates the engine and last attaches a recorder to the iso map. A test then changes
 * an object, calls its show function or a redraw, and reads the outcome from the recorder, from
 * IsoFindImage or from the minimap. Layer numbers, switches, engine and minimap are global, so
 * tear-down has to undo them in a fitting order.
 */
#include "ImgLib/Iso/IsoMapOps.h"
#include "ImgLib/Iso/MapElDisplay.h"
#include "ImgLib/Iso/MapRedraw.h"

#include "ImgLib/Images/ObjectImg/ImagePick.h"
#include "ImgLib/Images/ObjectImg/MapObjectImages.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MapTileNames.h"
#include "ImgLib/Iso/MapGroundCells.h"
#include "Display2/CFlatMap.h"
#include "PalMapLib/PalMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLibTestHelpers.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// What the iso map was asked to do, one line per operation: "+LAYER x,y dx name" for an add,
// "-LAYER x,y" for a removal at a cell, "-LAYER" for a whole layer, "-*" for everything.
class MapElRecorder : public IIsoMapRecorder {
public:
    void OnIsoMapOp(const IsoMapOp& op) override { ops.push_back(op); }

    // Gives lines such as \"CAPITALS 10,11 32 G000FT0000HU0\": layer, cell, horizontal offset and
    // picture, in the order they were placed. Removals and the layers in skipLayers are left out,
    // and the vertical offset is not part of the line.
    std::vector<std::string> Adds(const std::set<std::string>& skipLayers = {}) const {
        std::vector<std::string> lines;
        for (const IsoMapOp& op : ops)
            if (op.kind == IsoMapOp::Kind::Add && !skipLayers.count(op.layer))
                lines.push_back(op.layer + " " + std::to_string(op.cell.x) + "," + std::to_string(op.cell.y) +
                                " " + std::to_string(op.offset.x) + " " + op.picture);
        return lines;
    }
    // Counts removals as well as adds. A removal of everything is entered as \"*\", which is no
    // layer's name, so a test with a list of allowed layers fails on it.
    std::set<std::string> TouchedLayers() const {
        std::set<std::string> layers;
        for (const IsoMapOp& op : ops)
            layers.insert(op.kind == IsoMapOp::Kind::RemoveAll ? "*" : op.layer);
        return layers;
    }
    // True once a picture was added to the layer since the last Clear, even if a later operation
    // removed it again.
    bool Added(const std::string& layer) const {
        return std::any_of(ops.begin(), ops.end(), [&](const IsoMapOp& op) {
            return op.kind == IsoMapOp::Kind::Add && op.layer == layer;
        });
    }
    void Clear() { ops.clear(); }

    // Kept in order of arrival; tests read the first entry to see what a redraw began with.
    std::vector<IsoMapOp> ops;
};

// The fixture packs: a picture for every name the sample scenario's objects compose, and the marks.
std::vector<imglibtest::PicturePack> MapElPacks() {
    // Each entry replaces a whole pack file of the sample images, so a name missing here is
    // missing for the test. These packs hold stills only; the animated units are written by
    // WriteMapElUnitPack.
    return {
        {"IsoCmon.ff",
         {"G000RR0001FLAG8", "G000RR0001SHLC8", "G000RR0001SHLV8", "G000RR0001RROD8", "G000RR0002FLAG8",
          "G000RR0002SHLC8", "G000RR0002SHLV8", "G000RR0002RROD8", "G000RR0003FLAG8", "G000RR0003SHLV8",
          "G000RR0003RROD8", "G000RR8888SHLV8", "G000FT0000RIOT",  "OBJECTIVE1",      "OBJECTIVE2",
          "OBJECTIVE3",      "OBJECTIVE5",      "LOCATION3",       "LOCATION5",       "LOCATIONT3",
          "LOCATIONT5",      "G000TB0000G",     "G000TB0000W",     "RUIN_ICON_0",     "RUIN_ICON_1",
          "SITE_ICON_MAGE",  "SITE_ICON_MERH",  "SITE_ICON_MERC",  "SITE_ICON_TRAI",  "G000FT0000HU0S",
          "G000FT0000HE0S",  "G000FT0000NE1S",  "G000FT0000NE2S",  "G000FT0000NE3S",  "STACK_BANNER_00",
          "STACK_BANNER_02", "STACK_BANNER_04", "G000MM0025S",     "G000BG0000101",   "G000BG0000102"},
         {}},
        {"IsoStill.ff",
         {"G000FT0000HU0", "G000FT0000HE0", "G000FT0000NE1", "G000FT0000NE2", "G000FT0000NE3", "G000MM0025",
          "G000CR0000GL", "G000CR0000RD", "G000CR0000WH", "G000CR0000YE", "G000RU0000001", "G000RU0000002",
          "G000RU0000102", "G000SI0000MAGE03", "G000SI0000MERC01", "G000SI0000MERH02", "G000SI0000TRAI00"},
         {}},
        {"IsoAnim.ff", {"WATERBKGND1"}, {}},
        {"Icons.ff", {"INVISIBLE", "ILLUSION"}, {}},
        {"IsoTerrn.ff",
         {"FOG0000", "FOG0001", "FOG0002", "FOG0003", "FOG0004",   "FOG0800",  "FOG1100",
          "FOG2000", "FOG2300", "FOG2400", "FOG2700", "FOG8300",   "FOG8400",  "FOG8500",
          "FOG8600", "FOG8700", "FOG8800", "FOG8900", "NEF0000",   "NEF0001",  "HUF0000",
          "HUF0001", "HEF0000", "ROAD01",  "ROAD05",  "MOMHU0100", "MOMHE0500"},
         {}},
    };
}

// The unit pack: every leader of the sample walks with three frames facing 3 and two facing 4, the
// frames of one size, as an animation's frames are.
bool WriteMapElUnitPack(const std::string& path) {
    CFFPackWriter writer;
    writer.SetImageFormat(SampleImgsPalette(), 0, 255);
    // The frames go in first and the animations then refer to them by name. ICNDEADL is added as a
    // still and belongs to none of the animations.
    for (const char* frame : {"W0", "W1", "W2", "ICNDEADL"}) {
        const SamplePicture p = DrawSamplePicture(frame, 40, 40);
        if (!writer.AddImage(frame, p.width, p.height, p.pixels.data(), p.width)) return false;
    }
    for (const char* unit : {"G000UU0001", "G000UU0010", "G000UU0014", "G000UU0015", "G000UU0016",
                             "G000UU0040", "G000UU0047", "G000UU0060", "G000UU00b4", "G000UU00b5"}) {
        // Each unit gets four animations, for example G000UU0001STOP3 and G000UU0001SSTO3 with
        // three frames, and the same two names ending in 4 with two. STOP names are shown on the
        // stacks layer and SSTO names on the shadow layer.
        const std::string id = unit;
        for (const char* word : {"STOP", "SSTO"})
            if (!writer.AddAnimation(id + word + "3", {"W0", "W1", "W2"}) ||
                !writer.AddAnimation(id + word + "4", {"W0", "W1"}))
                return false;
    }
    return writer.Write(path.c_str());
}

// The sample scenario on its iso engine with every layer numbered, the map display set up over the
// fixture packs, and a recorder on the iso map.
class MapElDisplayTest : public kytest::WorldSuiteOn<imglibtest::PackLibraryTest> {
protected:
    // The order matters: the sample images are written first and the fixture packs over them, and
    // the library is opened only when the folder is complete. The engine needs the scenario's
    // side, and the display needs both engine and library.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuiteOn::SetUp());
        ASSERT_TRUE(GlobalDataGet());
        std::string error;
        ASSERT_TRUE(WriteSampleImgs(m_imgs.Path(), {"G000RR0001", "G000RR0002", "G000RR0003", "G000RR0005"},
                                    "", error))
            << error;
        for (const imglibtest::PicturePack& pack : Packs())
            ASSERT_TRUE(imglibtest::WritePicturePack(m_imgs / pack.file, pack.images, pack.animations))
                << pack.file;
        // A subclass without packs keeps the unit pack of the sample images too, so the unit pack
        // is replaced only together with the others.
        if (!Packs().empty()) {
            ASSERT_TRUE(WriteMapElUnitPack(m_imgs / "IsoUnit.ff"));
        }
        ASSERT_TRUE(ImageLibraryCreate(m_imgs.Path().c_str(), false, nullptr));
        m_map = s_world->SampleScenario();
        ASSERT_TRUE(m_map);
        // Layers get the distinct even numbers 2, 4, 6 and so on in registry order. The number
        // each one had is stored in that same order, which is how TearDown matches them up again.
        int32_t number = 1;
        for (const auto& [name, layer] : IsoLayerRegistry()) {
            m_values.push_back(layer->GetValue());
            layer->SetValue(2 * number++);
        }
        ASSERT_TRUE(
            IsoEngineCreate(GetNorvastMap(m_map.get())->GetSide(), new CNorIsoGroundIndexer(m_map.get())));
        SetUpMapDisplay(false, false);
        // The seed makes random picks repeat from run to run. The recorder is attached last, so
        // that a test starts with an empty list and not with what the set-up placed.
        SeedRandomModulo(7);
        SetIsoMapRecorder(&m_rec);
    }
    void TearDown() override {
        // The recorder is a member of this fixture, so the global pointer to it is cleared before
        // anything else; the removals made by tear-down are not recorded either.
        SetIsoMapRecorder(nullptr);
        SetLocationTopSwitch(0);
        TearDownMapDisplay();
        GroundImageSet::Release();
        IsoEngineDestroy();
        // The bound covers a set-up that stopped before it numbered the layers: m_values is then
        // shorter than the registry, and layers without a saved number are left alone.
        size_t i = 0;
        for (const auto& [name, layer] : IsoLayerRegistry())
            if (i < m_values.size()) layer->SetValue(m_values[i++]);
        // The scenario goes after the engine, because the engine's ground indexer was created with
        // a pointer to it.
        m_map.reset();
        PackLibraryTest::TearDown();
    }

    // The packs over the sample images (with them, the unit pack above).
    virtual std::vector<imglibtest::PicturePack> Packs() const { return MapElPacks(); }

    // Returns the first object of the id type that is a T and passes the test. The cast is needed
    // because one id type can cover several classes: capitals and villages both come under
    // kIdTypeFortification. When nothing fits, it records a failure and returns null, so callers
    // have to check before use. The scenario keeps ownership of the object.
    template <class T, class Test>
    T* FirstOf(int type, const Test& test) const {
        for (iterator_omap it(m_map.get(), type); !it.IsEnd(); it.Next())
            if (auto* object = dynamic_cast<T*>(it.GetObject()); object && test(*object)) return object;
        ADD_FAILURE() << "no such object";
        return nullptr;
    }
    // Gives the id of the first player with this race, or an empty id together with a recorded
    // failure.
    CNorvastID PlayerOf(const LRaceCategory& race) const {
        for (iterator_omap it(m_map.get(), kIdTypePlayer); !it.IsEnd(); it.Next()) {
            auto* player = dynamic_cast<CNorPlayer*>(it.GetObject());
            if (player && player->GetRaceCategory() == race) return player->GetId();
        }
        ADD_FAILURE() << "no player of " << race.GetText();
        return CNorvastID();
    }
    CFortification* HumanCapital() const {
        const CNorvastID human = PlayerOf(LRaceCategory::L_HUMAN);
        // The search is for the base class, so the test function asks for CCapital itself; without
        // that, a human-owned village could be returned.
        return FirstOf<CFortification>(kIdTypeFortification, [&](const CFortification& f) {
            return dynamic_cast<const CCapital*>(&f) && f.GetOwner() == human;
        });
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
    std::vector<int32_t> m_values;
    MapElRecorder m_rec;
};

TEST(MapElGeometry, AnchorCellAndOffsetFollowTheSize) {
    const struct {
        CKyPoint size, anchor;
        int32_t offset;
    } cases[] = {
        {{1, 1}, {10, 10}, 0},  {{2, 2}, {10, 11}, 32}, {{3, 3}, {11, 11}, 0},
        {{4, 4}, {11, 12}, 32}, {{5, 5}, {12, 12}, 0},  {{6, 1}, {12, 10}, 32},
    };
    // The anchor is the position plus (width - 1) / 2 and height / 2 in whole numbers: 2 x 2 gives
    // (10 + 0, 10 + 1), and 6 x 1 gives (10 + 2, 10 + 0). An even width has no middle cell, so the
    // picture is moved 32 pixels to the right; an odd width needs no offset.
    for (const auto& c : cases) {
        EXPECT_EQ(MapElementAnchorCell({10, 10}, c.size), c.anchor) << c.size.x << "x" << c.size.y;
        EXPECT_EQ(MapElementPixelOffset(c.size), CKyPoint(c.offset, 0)) << c.size.x << "x" << c.size.y;
    }
}

// Every map object class has its row, found through the registry by the object's own class; no
// other class has one.
TEST(MapElHandlers, FifteenClassesEachFoundByItsRegisteredName) {
    const std::vector<const char*> names = GetImageDisplayClassNames();
    const std::vector<std::string> expected = {
        ".?AVCCapital@@",     ".?AVCNorVillage@@",   ".?AVCNorStack@@",       ".?AVCNorRoad@@",
        ".?AVCNorLandmark@@", ".?AVCNorBag@@",       ".?AVCNorRuin@@",        ".?AVCNorSiteMerchant@@",
        ".?AVCNorSiteMage@@", ".?AVCNorSiteMercs@@", ".?AVCNorSiteTrainer@@", ".?AVCNorTomb@@",
        ".?AVCNorRod@@",      ".?AVCNorCrystal@@",   ".?AVCNorLocation@@"};
    ASSERT_EQ(names.size(), expected.size());
    // The names are compared in order and then used to create an empty object of each class. The
    // cast gives null for a class that is no map element, and a null element has no handler, so
    // such a class would fail here as well.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], expected[i]);
        std::unique_ptr<INorScenarioObject> object;
        ASSERT_TRUE(CreateStreamObject(names[i], CNorvastID(), &object)) << names[i];
        EXPECT_NE(FindImageDisplayHandler(dynamic_cast<const IMapElement*>(object.get())), nullptr)
            << names[i];
    }
    EXPECT_EQ(FindImageDisplayHandler(nullptr), nullptr);
}

// A 2 x 2 capital at (10, 10) sits at (10, 11) shifted 32 pixels; a 3 x 3 ruin at (10, 10) at
// (11, 11) unshifted; an object reaching off the map is not touched at all.
TEST_F(MapElDisplayTest, ObjectsSitAtTheirAnchorCellsAndOffMapOnesAreSkipped) {
    CFortification* capital = HumanCapital();
    CNorRuin* ruin =
        FirstOf<CNorRuin>(kIdTypeRuin, [](const CNorRuin& r) { return r.GetLooter().IsEmpty(); });
    ASSERT_TRUE(capital && ruin);
    capital->SetSize({2, 2});
    capital->SetPosition({10, 10});
    ShowFortificationOnMap(capital, m_map.get(), nullptr, true);
    const std::vector<std::string> capitalAdds = m_rec.Adds();
    ASSERT_FALSE(capitalAdds.empty());
    EXPECT_EQ(capitalAdds[0], "CAPITALS 10,11 32 G000FT0000HU0");
    // The shadow is placed on a layer of its own, with the same cell and offset as the building.
    EXPECT_EQ(capitalAdds[1], "STACKS_SHADOW 10,11 32 G000FT0000HU0S");
    EXPECT_NE(IsoFindImage({10, 11}, &IsoLayers::CAPITALS), nullptr);

    // Without clearing, the first line would still be the capital's.
    m_rec.Clear();
    ruin->SetSize({3, 3});
    ruin->SetPosition({10, 10});
    ShowRuinOnMap(ruin, m_map.get(), nullptr, true);
    ASSERT_FALSE(m_rec.Adds().empty());
    // The 14 characters cover layer, cell and offset; which ruin picture follows is left open.
    EXPECT_EQ(m_rec.Adds()[0].substr(0, 14), "RUINS 11,11 0 ");

    const int32_t side = GetNorvastMap(m_map.get())->GetSide();
    // A 3 x 3 ruin at side - 2 covers side - 2 to side, one cell past the last index, side - 1.
    // The third position starts before the first column. The check is on all operations, so even a
    // removal would fail it.
    for (const CKyPoint at : {CKyPoint(side - 2, 5), CKyPoint(5, side - 2), CKyPoint(-1, 5)}) {
        m_rec.Clear();
        ruin->SetPosition(at);
        ShowRuinOnMap(ruin, m_map.get(), nullptr, true);
        EXPECT_TRUE(m_rec.ops.empty()) << at.x << "," << at.y;
    }
}

// A stack inside a city shows nothing; the city shows its garrison's shield, unless the garrison
// is invisible and the viewer another player.
TEST_F(MapElDisplayTest, AGarrisonShowsOnlyAsItsCitysShield) {
    CFortification* capital = HumanCapital();
    ASSERT_TRUE(capital);
    // The scenario's own garrison is used: the stack that the capital names as its visitor, which
    // must also be marked as inside.
    CNorStack* garrison = GetStack(m_map.get(), capital->GetVisitingStack());
    ASSERT_TRUE(garrison);
    ASSERT_TRUE(garrison->IsInside());
    const CNorvastID human = PlayerOf(LRaceCategory::L_HUMAN);
    const CNorvastID heretic = PlayerOf(LRaceCategory::L_HERETIC);

    ShowStackOnMap(garrison, m_map.get(), &human, true);
    EXPECT_TRUE(m_rec.Adds().empty());

    // A null viewer stands for the editor, which sees everything. The invisible garrison is hidden
    // only from the heretic, and the visible one shows its shield to the heretic too.
    const struct {
        bool invisible;
        const CNorvastID* viewer;
        bool shield;
    } cases[] = {
        {false, &heretic, true},
        {true, &heretic, false},
        {true, &human, true},
        {true, nullptr, true},
    };
    for (const auto& c : cases) {
        garrison->SetInvisible(c.invisible);
        m_rec.Clear();
        ShowFortificationOnMap(capital, m_map.get(), c.viewer, true);
        EXPECT_EQ(m_rec.Added("SHIELDS"), c.shield) << c.invisible << " " << (c.viewer ? "viewer" : "editor");
    }
    // The recorder still holds the last row, the invisible garrison seen by the editor. A
    // capital's shield picture has SHLC8 in its name, where the villages use SHLV8.
    const std::vector<std::string> adds = m_rec.Adds();
    EXPECT_NE(std::find_if(
                  adds.begin(), adds.end(),
                  [](const std::string& a) { return a.find("SHIELDS") == 0 && a.find("SHLC8") != a.npos; }),
              adds.end());
}

// Another player's invisible stack shows nothing; one's own is marked "INVISIBLE"; a re-placed
// stack keeps its frame modulo the new picture's frame count, its shadow on the same frame.
TEST_F(MapElDisplayTest, InvisibleAndMovingStacks) {
    const CNorvastID human = PlayerOf(LRaceCategory::L_HUMAN);
    const CNorvastID heretic = PlayerOf(LRaceCategory::L_HERETIC);
    // The stack has to stand outside a city, since one inside shows nothing, and its leader must
    // be alive and no illusion, so that the plain walking picture is what gets placed.
    CNorStack* stack = FirstOf<CNorStack>(kIdTypeStack, [&](const CNorStack& s) {
        return s.GetOwner() == human && !s.IsInside() && s.IsLeaderAlive() &&
               !s.IsLeaderIllusion(m_map.get());
    });
    ASSERT_TRUE(stack);
    const CKyPoint cell = stack->GetPosition();
    ASSERT_TRUE(stack->SetFacing(3));

    stack->SetInvisible(true);
    ShowStackOnMap(stack, m_map.get(), &heretic, true);
    EXPECT_TRUE(m_rec.Adds().empty());
    ShowStackOnMap(stack, m_map.get(), &human, true);
    EXPECT_TRUE(m_rec.Added("SYM_INVISIBLE"));
    EXPECT_NE(IsoFindImage(cell, &IsoLayers::SYM_INVISIBLE), nullptr);
    stack->SetInvisible(false);

    ShowStackOnMap(stack, m_map.get(), &human, true);
    IKyImage2* picture = IsoFindImage(cell, &IsoLayers::STACKS);
    // The composed names are used only in the failure message, to tell which picture was looked
    // for.
    ImageNames composed;
    StackImageNames(composed, *stack, m_map.get(), false);
    ASSERT_NE(picture, nullptr) << "the leader's picture facing 3: "
                                << (composed.empty() ? std::string() : composed.front().str()) << " "
                                << ::testing::PrintToString(m_rec.Adds());
    EXPECT_EQ(IsoFindImage(cell, &IsoLayers::SYM_INVISIBLE), nullptr);
    ASSERT_EQ(picture->GetFrameCount(), 3u);
    // Frame 2 exists only in the three-frame picture, which makes it show whether the frame is
    // kept or wrapped when the stack is placed again.
    picture->SetFrame(2);
    // Facing 3 again: three frames, frame 2 kept; facing 4: two frames, frame 2 % 2.
    for (const auto& [facing, frame] : {std::pair{3, 2u}, std::pair{4, 0u}}) {
        ASSERT_TRUE(stack->SetFacing(facing));
        ShowStackOnMap(stack, m_map.get(), &human, true);
        // The pictures are looked up anew after each call, because showing the stack replaces what
        // was on the cell.
        IKyImage2* now = IsoFindImage(cell, &IsoLayers::STACKS);
        IKyImage2* shadow = IsoFindImage(cell, &IsoLayers::STACKS_SHADOW);
        ASSERT_TRUE(now && shadow) << facing;
        EXPECT_EQ(now->GetFrame(), frame) << facing;
        EXPECT_EQ(shadow->GetFrame(), frame) << facing;
        // Puts the new picture on frame 2 for the next turn where it has one (2 % 3 = 2); on a
        // two-frame picture this is frame 0.
        now->SetFrame(2 % now->GetFrameCount());
    }
    // Hiding removes what the stack showed.
    ShowStackOnMap(stack, m_map.get(), &human, false);
    EXPECT_EQ(IsoFindImage(cell, &IsoLayers::STACKS), nullptr);
    EXPECT_EQ(IsoFindImage(cell, &IsoLayers::STACKS_SHADOW), nullptr);
}

// A looted ruin shows the looted picture and icon; locations show their area in the editor only;
// a village of a neutral owner has no flag, a village not in riot no riot mark.
TEST_F(MapElDisplayTest, RuinsLocationsAndVillagesShowWhatTheirStateAsks) {
    CNorRuin* looted =
        FirstOf<CNorRuin>(kIdTypeRuin, [](const CNorRuin& r) { return !r.GetLooter().IsEmpty(); });
    ASSERT_TRUE(looted);
    ShowRuinOnMap(looted, m_map.get(), nullptr, true);
    // Only the ruin's own layer and its icon are allowed, and the icon must be the one ending in
    // 1; an unlooted ruin has the one ending in 0.
    for (const std::string& add : m_rec.Adds()) {
        EXPECT_TRUE(add.find("RUINS ") == 0 || add.find("BANNERS ") == 0) << add;
        if (add.find("BANNERS ") == 0) {
            EXPECT_NE(add.find("RUIN_ICON_1"), std::string::npos) << add;
        }
    }
    EXPECT_TRUE(m_rec.Added("BANNERS"));

    CNorLocation* location =
        FirstOf<CNorLocation>(kIdTypeLocation, [](const CNorLocation& l) { return l.GetRadius() == 1; });
    ASSERT_TRUE(location);
    const CNorvastID human = PlayerOf(LRaceCategory::L_HUMAN);
    // The top layer needs both the switch and the editor. For the human player nothing of the area
    // is shown, whatever the switch says.
    const struct {
        const CNorvastID* viewer;
        uint8_t top;
        std::vector<std::string> layers;
    } cases[] = {
        {nullptr, 0, {"LOCATIONS"}},
        {nullptr, 1, {"LOCATIONS", "LOCATIONS_TOP"}},
        {&human, 1, {}},
    };
    for (const auto& c : cases) {
        m_rec.Clear();
        SetLocationTopSwitch(c.top);
        ShowLocationOnMap(location, m_map.get(), c.viewer, true);
        std::vector<std::string> layers;
        // Only adds are compared, in order. An objective mark is left out because a location can
        // carry one in the player's view as well, so it says nothing about the area.
        for (const IsoMapOp& op : m_rec.ops)
            if (op.kind == IsoMapOp::Kind::Add && op.layer != "SYM_OBJECTIVE") layers.push_back(op.layer);
        EXPECT_EQ(layers, c.layers) << (c.viewer ? "game" : "editor") << int(c.top);
    }

    CNorVillage* village =
        FirstOf<CNorVillage>(kIdTypeFortification, [](const CNorVillage&) { return true; });
    ASSERT_TRUE(village);
    const CNorvastID neutral = PlayerOf(LRaceCategory::L_NEUTRAL);
    const struct {
        CNorvastID owner;
        int32_t riot;
        bool flag, riotMark;
    } villages[] = {{neutral, 0, false, false}, {human, 0, true, false}, {human, 3, true, true}};
    // The same village changes hands on each turn and keeps its sub-race. A riot turn of 0 means
    // no riot, so the last two rows differ in the riot mark alone.
    for (const auto& v : villages) {
        ASSERT_TRUE(village->SetOwner(v.owner, village->GetSubRace()));
        village->SetRiotTurn(TurnValue(v.riot));
        m_rec.Clear();
        ShowFortificationOnMap(village, m_map.get(), nullptr, true);
        EXPECT_EQ(m_rec.Added("FLAGS"), v.flag) << v.riot;
        EXPECT_EQ(m_rec.Added("RIOTS"), v.riotMark) << v.riot;
        EXPECT_TRUE(m_rec.Added("VILLAGES"));
    }
}

// The partial redraw re-places only the kinds whose pictures depend on the animated switch; the
// full one without a viewer draws no fog, with the human player fog where the player has not looked.
TEST_F(MapElDisplayTest, FullAndPartialRedraws) {
    RedrawAnimatedObjects(m_map.get(), nullptr);
    // STACKS is missing on purpose, though STACKS_SHADOW is allowed: landmarks and fortifications
    // put their shadows on that layer too. Roads, trees, mountains, bags and tombs are missing as
    // well, so touching them fails.
    const std::set<std::string> allowed = {"LANDMARKS", "STACKS_SHADOW", "SITES",        "BANNERS",  "RUINS",
                                           "RODS",      "CRYSTALS",      "CAPITALS",     "VILLAGES", "FLAGS",
                                           "SHIELDS",   "RIOTS",         "SYM_OBJECTIVE"};
    for (const std::string& layer : m_rec.TouchedLayers())
        EXPECT_TRUE(allowed.count(layer)) << layer;
    EXPECT_TRUE(m_rec.Added("CAPITALS"));

    m_rec.Clear();
    RedrawMap(m_map.get(), nullptr);
    ASSERT_FALSE(m_rec.ops.empty());
    // A full redraw must start by clearing the whole map; if the clearing came later, it would
    // take away pictures just placed.
    EXPECT_EQ(m_rec.ops[0].kind, IsoMapOp::Kind::RemoveAll);
    EXPECT_FALSE(m_rec.Added("FOG"));
    EXPECT_TRUE(m_rec.Added("STACKS"));

    const CNorvastID human = PlayerOf(LRaceCategory::L_HUMAN);
    m_rec.Clear();
    RedrawMap(m_map.get(), &human);
    EXPECT_TRUE(m_rec.Added("FOG"));
    // The human player sees 0..21 x 0..29: no fog picture there.
    for (const IsoMapOp& op : m_rec.ops) {
        if (op.kind == IsoMapOp::Kind::Add && op.layer == "FOG") {
            EXPECT_FALSE(op.cell.x <= 21 && op.cell.y <= 29) << op.cell.x << "," << op.cell.y;
        }
    }
}

// The sample images alone, as the game folder has them.
class MapElSampleTest : public MapElDisplayTest {
protected:
    // With no packs, the set-up leaves every file of the sample images as written, the unit pack
    // included.
    std::vector<imglibtest::PicturePack> Packs() const override { return {}; }
};

// The full redraw of the sample scenario for its human player: every object picture placed, in the
// redraw's order (roads, landmarks, sites, bags, ruins, tombs, mountains, rods, crystals, locations,
// fortifications, stacks), with its layer, anchor cell, pixel offset and name; a tree picture on
// every forest cell and nowhere else; fog pictures counted.
TEST_F(MapElSampleTest, TheSampleScenarioRedrawsAsStored) {
    const CNorvastID human = PlayerOf(LRaceCategory::L_HUMAN);
    RedrawMap(m_map.get(), &human);
    // Lines are in the form MapElRecorder::Adds gives. A stack has its picture, shadow and banner
    // in turn. A fortification has its picture and shadow, then a flag, a shield and a riot mark
    // as far as its state calls for them; the village at 23,30 has none of the three. An offset of
    // 32 marks an object of even width.
    const std::vector<std::string> stored = {
        "ROADS 7,18 0 ROAD01",
        "ROADS 8,18 0 ROAD05",
        "ROADS 9,18 0 ROAD05",
        "ROADS 10,18 0 ROAD05",
        "ROADS 11,18 0 ROAD05",
        "LANDMARKS 14,9 32 G000MM0025",
        "STACKS_SHADOW 14,9 32 G000MM0025S",
        "SITES 3,45 0 G000SI0000MERH00",
        "BANNERS 3,45 0 SITE_ICON_MERH",
        "SITES 45,3 0 G000SI0000MERC01",
        "BANNERS 45,3 0 SITE_ICON_MERC",
        "SITES 15,45 0 G000SI0000MAGE03",
        "BANNERS 15,45 0 SITE_ICON_MAGE",
        "SITES 46,25 0 G000SI0000TRAI00",
        "BANNERS 46,25 0 SITE_ICON_TRAI",
        "SITES 16,1 0 G000SI0000MERH01",
        "BANNERS 16,1 0 SITE_ICON_MERH",
        "BAGS 15,36 0 G000BG0000102",
        "BAGS 29,34 0 G000BG0000101",
        "BAGS 34,25 0 G000BG0000101",
        "RUINS 25,11 0 G000RU0000001",
        "BANNERS 25,11 0 RUIN_ICON_0",
        "RUINS 3,21 0 G000RU0000102",
        "BANNERS 3,21 0 RUIN_ICON_1",
        "RUINS 17,39 0 G000RU0000002",
        "BANNERS 17,39 0 RUIN_ICON_0",
        "TOMBS 28,34 0 G000TB0000G",
        "TOMBS 29,34 0 G000TB0000G",
        "MOUNTAINS 38,38 0 MOMHE0500",
        "MOUNTAINS 6,6 0 MOMHU0300",
        "MOUNTAINS 22,5 32 MOMNE0203",
        "MOUNTAINS 8,5 0 MOMHU0100",
        "MOUNTAINS 8,6 0 MOMHU0100",
        "MOUNTAINS 8,7 0 MOMHU0100",
        "MOUNTAINS 5,8 0 MOMHU0101",
        "MOUNTAINS 6,8 0 MOMHU0101",
        "MOUNTAINS 7,8 0 MOMHU0100",
        "MOUNTAINS 8,8 0 MOMHU0102",
        "RODS 31,8 0 G000RR0003RROD8",
        "CRYSTALS 12,44 0 G000CR0000GL",
        "CRYSTALS 20,14 0 G000CR0000RD",
        "CRYSTALS 36,44 0 G000CR0000WH",
        "CRYSTALS 32,8 0 G000CR0000YE",
        "SYM_OBJECTIVE 24,14 0 OBJECTIVE1",
        "CAPITALS 4,14 0 G000FT0000HU0",
        "STACKS_SHADOW 4,14 0 G000FT0000HU0S",
        "SHIELDS 4,14 0 G000RR0001SHLC8",
        "CAPITALS 42,32 0 G000FT0000HE0",
        "STACKS_SHADOW 42,32 0 G000FT0000HE0S",
        "SYM_OBJECTIVE 42,32 0 OBJECTIVE5",
        "VILLAGES 11,4 32 G000FT0000NE1",
        "STACKS_SHADOW 11,4 32 G000FT0000NE1S",
        "FLAGS 11,4 32 G000RR0001FLAG8",
        "VILLAGES 11,22 32 G000FT0000NE2",
        "STACKS_SHADOW 11,22 32 G000FT0000NE2S",
        "FLAGS 11,22 32 G000RR0001FLAG8",
        "VILLAGES 23,30 32 G000FT0000NE3",
        "STACKS_SHADOW 23,30 32 G000FT0000NE3S",
        "VILLAGES 35,16 32 G000FT0000NE4",
        "STACKS_SHADOW 35,16 32 G000FT0000NE4S",
        "FLAGS 35,16 32 G000RR0003FLAG8",
        "SHIELDS 35,16 32 G000RR0003SHLV8",
        "RIOTS 35,16 32 G000FT0000RIOT",
        "VILLAGES 43,44 32 G000FT0000NE5",
        "STACKS_SHADOW 43,44 32 G000FT0000NE5S",
        "FLAGS 43,44 32 G000RR0003FLAG8",
        "VILLAGES 44,18 32 G000FT0000NE2",
        "STACKS_SHADOW 44,18 32 G000FT0000NE2S",
        "FLAGS 44,18 32 G000RR0003FLAG8",
        "SHIELDS 44,18 32 G000RR0003SHLV8",
        "VILLAGES 9,28 32 G000FT0000NE2",
        "STACKS_SHADOW 9,28 32 G000FT0000NE2S",
        "FLAGS 9,28 32 G000RR0003FLAG8",
        "SHIELDS 9,28 32 G000RR0003SHLV8",
        "RIOTS 9,28 32 G000FT0000RIOT",
        "VILLAGES 3,38 32 G000FT0000NE3",
        "STACKS_SHADOW 3,38 32 G000FT0000NE3S",
        "SHIELDS 3,38 32 G000RR8888SHLV8",
        "RIOTS 3,38 32 G000FT0000RIOT",
        "VILLAGES 19,10 32 G000FT0000NE1",
        "STACKS_SHADOW 19,10 32 G000FT0000NE1S",
        "FLAGS 19,10 32 G000RR0003FLAG8",
        "STACKS 33,24 0 G000UU0040STOP0",
        "STACKS_SHADOW 33,24 0 G000UU0040SSTO0",
        "BANNERS 33,24 0 STACK_BANNER_02",
        "STACKS 19,30 0 G000UU0060STOP0",
        "STACKS_SHADOW 19,30 0 G000UU0060SSTO0",
        "BANNERS 19,30 0 STACK_BANNER_04",
        "STACKS 46,12 0 G000UU0040STOP0+ICNDEADL",
        "STACKS_SHADOW 46,12 0 G000UU0040SSTO0",
        "BANNERS 46,12 0 STACK_BANNER_02",
        "STACKS 14,12 0 G000UU0015STOP0",
        "STACKS_SHADOW 14,12 0 G000UU0015SSTO0",
        "BANNERS 14,12 0 STACK_BANNER_00",
        "STACKS 28,16 0 G000UU0014STOP0",
        "STACKS_SHADOW 28,16 0 G000UU0014SSTO0",
        "BANNERS 28,16 0 STACK_BANNER_00",
        "STACKS 22,19 0 G000RR0005BOAT0",
        "STACKS_SHADOW 22,19 0 G000RR0005SBOA0",
        "BANNERS 22,19 0 STACK_BANNER_04",
        "STACKS 8,36 0 G000UU0010STOP0",
        "STACKS_SHADOW 8,36 0 G000UU0010SSTO0",
        "BANNERS 8,36 0 STACK_BANNER_02",
        "STACKS 9,36 0 G000UU0060STOP0",
        "STACKS_SHADOW 9,36 0 G000UU0060SSTO0",
        "BANNERS 9,36 0 STACK_BANNER_04",
        "STACKS 12,40 0 G000UU00b4STOP0",
        "STACKS_SHADOW 12,40 0 G000UU00b4SSTO0",
        "BANNERS 12,40 0 STACK_BANNER_02",
        "STACKS 13,40 0 G000UU00b5STOP0",
        "STACKS_SHADOW 13,40 0 G000UU00b5SSTO0",
        "BANNERS 13,40 0 STACK_BANNER_04",
        "STACKS 6,37 0 G000UU00b4STOP0",
        "STACKS_SHADOW 6,37 0 G000UU00b4SSTO0",
        "BANNERS 6,37 0 STACK_BANNER_02",
        "STACKS 15,39 0 G000UU00b4STOP0",
        "STACKS_SHADOW 15,39 0 G000UU00b4SSTO0",
        "BANNERS 15,39 0 STACK_BANNER_02",
        "STACKS 38,6 0 G000UU0001STOP0",
        "STACKS_SHADOW 38,6 0 G000UU0001SSTO0",
        "BANNERS 38,6 0 STACK_BANNER_02",
        "STACKS 16,16 0 G000UU0047STOP0",
        "STACKS_SHADOW 16,16 0 G000UU0047SSTO0",
        "BANNERS 16,16 0 STACK_BANNER_02",
        "STACKS 17,16 0 G000UU0016STOP0",
        "STACKS_SHADOW 17,16 0 G000UU0016SSTO0",
        "BANNERS 17,16 0 STACK_BANNER_00",
        "STACKS 46,46 0 G000UU0016STOP0",
        "STACKS_SHADOW 46,46 0 G000UU0016SSTO0",
        "BANNERS 46,46 0 STACK_BANNER_00",
        "STACKS 45,35 0 G000UU0016STOP0",
        "STACKS_SHADOW 45,35 0 G000UU0016SSTO0",
        "BANNERS 45,35 0 STACK_BANNER_00",
        "STACKS 19,41 0 G000UU0016STOP0",
        "STACKS_SHADOW 19,41 0 G000UU0016SSTO0",
        "BANNERS 19,41 0 STACK_BANNER_00",
        "STACKS 5,47 0 G000UU0016STOP0",
        "STACKS_SHADOW 5,47 0 G000UU0016SSTO0",
        "BANNERS 5,47 0 STACK_BANNER_00",
        "STACKS 17,47 0 G000UU0016STOP0",
        "STACKS_SHADOW 17,47 0 G000UU0016SSTO0",
        "BANNERS 17,47 0 STACK_BANNER_00",
    };
    // Trees and fog cover too many cells for the list. Trees are compared cell by cell below, and
    // fog pictures are counted.
    const std::vector<std::string> placed = m_rec.Adds({"TREES", "FOG", "FOG_BORDER"});
    // On a mismatch the message prints what was placed in the form of the list above, so the two
    // can be compared line by line.
    std::string lines;
    for (const std::string& line : placed)
        lines += "        \"" + line + "\",\n";
    EXPECT_EQ(placed, stored) << lines;
    // One tree picture on each forest cell, the cell's own; none elsewhere.
    std::set<std::pair<int32_t, int32_t>> treeCells;
    int fog = 0;
    for (const IsoMapOp& op : m_rec.ops) {
        if (op.kind != IsoMapOp::Kind::Add) continue;
        fog += op.layer == "FOG";
        if (op.layer != "TREES") continue;
        std::string name;
        TreeTileName(name, op.cell, GetNorvastMap(m_map.get()), m_map.get());
        EXPECT_EQ(op.picture, name) << op.cell.x << "," << op.cell.y;
        // The insertion fails for a cell that is already in the set, so a second tree picture on
        // one cell is caught here.
        EXPECT_TRUE(treeCells.insert({op.cell.x, op.cell.y}).second) << op.cell.x << "," << op.cell.y;
    }
    int forests = 0;
    const int32_t side = GetNorvastMap(m_map.get())->GetSide();
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            std::string name;
            TreeTileName(name, {x, y}, GetNorvastMap(m_map.get()), m_map.get());
            // An empty name means that the cell has no forest.
            forests += !name.empty();
        }
    // The pictures already matched their cells' names and no cell came twice, so equal counts mean
    // that no forest cell was missed. The fixed 101 keeps the test from passing with no trees at
    // all.
    EXPECT_EQ(static_cast<int>(treeCells.size()), forests);
    EXPECT_EQ(forests, 101);
    // A side of 48 gives 2304 cells; the area the human player sees, 22 x 30 = 660 cells, leaves
    // 1644 with fog.
    EXPECT_EQ(fog, 1644);
}

// The animated-map switch picks the animation pack's pictures, the partial redraw re-places them; off,
// the still pack's.
TEST_F(MapElSampleTest, TheAnimatedSwitchPicksAnimatedOrStillPictures) {
    CFortification* capital = HumanCapital();
    ASSERT_TRUE(capital);
    const CKyPoint anchor = MapElementAnchorCell(capital->GetPosition(), capital->GetSize());
    RedrawMap(m_map.get(), nullptr);
    // The capital's picture has two frames in the animation pack and one in the still pack, so the
    // frame count tells where it came from. The switch is set before the redraw, which chooses the
    // pictures by it, and the loop ends with the switch off.
    for (const bool animated : {true, false}) {
        SetAnimatedMap(animated);
        RedrawAnimatedObjects(m_map.get(), nullptr);
        IKyImage2* picture = IsoFindImage(anchor, &IsoLayers::CAPITALS);
        ASSERT_NE(picture, nullptr) << animated;
        EXPECT_EQ(picture->GetFrameCount(), animated ? 2u : 1u);
    }
}

// The minimap's kinds of marks (a range of marks each) and the iso layer that shows the same objects.
struct MinimapMarkKind {
    const char* layer;
    // Both ends belong to the range, so a kind with a single mark, as the ruins are, has the same
    // value twice.
    int32_t first, last;
};
constexpr MinimapMarkKind kMinimapMarkKinds[] = {
    {"CAPITALS", kPalMapCapitalHuman, kPalMapCapitalUndead},
    {"VILLAGES", kPalMapCityNeutral, kPalMapCityUndead},
    {"STACKS", kPalMapStackNeutral, kPalMapStackUndead},
    {"CRYSTALS", kPalMapCrystalGold, kPalMapCrystalWhite},
    {"MOUNTAINS", kPalMapMountain1, kPalMapMountain1 + 4},
    {"RUINS", kPalMapRuin, kPalMapRuin},
};

// The minimap's marks per kind, keyed by the kind's iso layer.
std::map<std::string, int> MinimapMarksPerKind() {
    std::map<std::string, int> counts;
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    // Without a minimap the result is empty, and a caller reads a count of 0 for each kind.
    if (!data) return counts;
    // The flat map's objects carry icons, not marks, so the mark has to be found backwards from
    // the icon. If two marks shared an icon, the later mark would win here.
    std::map<int32_t, int32_t> markOfIcon;
    for (int32_t mark = 0; mark < kPalMapMarkCount; ++mark) markOfIcon[data->GetIcon(mark)] = mark;
    for (const CFlatMap::CObject& object : data->GetFlatMap()->GetObjectsInDrawOrder()) {
        const auto found = markOfIcon.find(object.icon);
        // Marks count from 0, so -1 for an unknown icon falls into none of the ranges. Such an
        // object is reported with its cell, and counting goes on with the rest.
        const int32_t mark = found == markOfIcon.end() ? -1 : found->second;
        bool known = false;
        for (const MinimapMarkKind& kind : kMinimapMarkKinds)
            if (mark >= kind.first && mark <= kind.last) {
                ++counts[kind.layer];
                known = true;
            }
        if (!known) ADD_FAILURE() << "an icon without a mark at " << object.x << "," << object.y;
    }
    return counts;
}

class MinimapSampleTest : public MapElSampleTest {
protected:
    void SetUp() override {
        MapElSampleTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function only. Without this check,
        // PalMapCreate would be reached with m_map possibly null.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PalMapCreate(GetNorvastMap(m_map.get())->GetSide(), m_imgs.Path().c_str()));
    }
    void TearDown() override {
        // The minimap is dropped first, while the scenario and the images folder it was created
        // with still exist.
        PalMapReset();
        MapElSampleTest::TearDown();
    }
};

// A full redraw for the human player clears the minimap and gives it every cell's ground and fog and
// the marks of what the redraw placed; a redraw without a viewing player shows everything.
TEST_F(MinimapSampleTest, TheRedrawSetsTheMinimapsMarksAndFog) {
    CFlatMap* flat = GetIsoViewHolder()->GetFlatMap();
    // A mark left from before the redraw goes with the redraw's clear.
    PalMapUpdateMark(kPalMapRuin, {0, 0}, true);
    const CNorvastID human = PlayerOf(LRaceCategory::L_HUMAN);
    // Looted ruins are counted because the map shows them and the minimap does not. There must be
    // at least one, or the subtraction below would prove nothing; the same holds for the invisible
    // stacks.
    int looted = 0;
    for (iterator_omap it(m_map.get(), kIdTypeRuin); !it.IsEnd(); it.Next()) {
        const auto* ruin = dynamic_cast<const CNorRuin*>(it.GetObject());
        looted += ruin && !ruin->GetLooter().IsEmpty();
    }
    ASSERT_GT(looted, 0);
    // Without a viewing player the map shows every stack, the minimap no invisible one.
    int invisible = 0;
    for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(it.GetObject());
        // Stacks inside a city are not counted, since they have no picture on the map to begin
        // with.
        invisible += stack && stack->IsInvisible() && !stack->IsInside();
    }
    ASSERT_GT(invisible, 0);
    // The cast gives both list entries the same pointer type; a bare nullptr beside &human would
    // leave the list's type undecided and not compile.
    for (const CNorvastID* viewer : {&human, static_cast<const CNorvastID*>(nullptr)}) {
        m_rec.Clear();
        RedrawMap(m_map.get(), viewer);
        std::map<std::string, int> placed;
        for (const IsoMapOp& op : m_rec.ops)
            if (op.kind == IsoMapOp::Kind::Add) ++placed[op.layer];
        // The looted ruins keep their picture on the map but show no mark.
        placed["RUINS"] -= looted;
        // For the human player no correction is made: there the map and the minimap must agree on
        // the number of stacks as they are.
        if (!viewer) placed["STACKS"] -= invisible;
        std::map<std::string, int> marks = MinimapMarksPerKind();
        for (const MinimapMarkKind& kind : kMinimapMarkKinds) {
            EXPECT_GT(marks[kind.layer], 0) << kind.layer;
            EXPECT_EQ(marks[kind.layer], placed[kind.layer]) << kind.layer << (viewer ? " human" : " none");
        }
        int32_t icon = -1;
        // The ruin mark at (0, 0) must be gone after the redraw. It is then put back, so that the
        // second turn, without a viewer, has something to clear as well.
        EXPECT_FALSE(flat->FindObject({0, 0}, PalMapMarkLevel(kPalMapRuin), &icon));
        PalMapUpdateMark(kPalMapRuin, {0, 0}, true);
    }
    // The loop ended with a redraw that shows everything, so the human player's view has to be
    // drawn again before its fog is compared.
    RedrawMap(m_map.get(), &human);

    const CNorvastMapFog* fog = GetPlayerFog(m_map.get(), human);
    ASSERT_TRUE(fog);
    const int32_t side = GetNorvastMap(m_map.get())->GetSide();
    int mismatched = 0, hidden = 0;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            bool fogged = false;
            ASSERT_TRUE(fog->GetFog(fogged, {x, y}));
            // Differences are added up and checked once after the loop, so a broken fog gives one
            // failure and not one for each cell.
            mismatched += flat->IsCellHidden({x, y}) != fogged;
            hidden += fogged;
            LGroundCategory ground;
            LTerrainCategory terrain;
            const CNorvastMap* grid = GetNorvastMap(m_map.get());
            ASSERT_TRUE(grid->GetGround(ground, {x, y}, m_map.get()) && grid->GetTerrain(terrain, {x, y}, m_map.get()));
            EXPECT_EQ(flat->GetCellTile({x, y}), PalMapCellTile(ground, terrain)) << x << "," << y;
        }
    EXPECT_EQ(mismatched, 0);
    // At least one cell has to be hidden; otherwise a minimap that ignores fog would pass.
    EXPECT_GT(hidden, 0);

    // The redraw without a viewer follows one that hid cells, so it also shows that old fog is
    // taken away.
    RedrawMap(m_map.get(), nullptr);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) EXPECT_FALSE(flat->IsCellHidden({x, y})) << x << "," << y;
}

// Opening one fogged cell for the viewing player reaches the minimap's cell, and only that cell.
TEST_F(MinimapSampleTest, AFogChangeReachesTheMinimap) {
    // This plain pointer is good only while the minimap exists; it is not used after PalMapReset
    // below.
    CFlatMap* flat = GetIsoViewHolder()->GetFlatMap();
    const CNorvastID human = PlayerOf(LRaceCategory::L_HUMAN);
    RedrawMap(m_map.get(), &human);
    CNorvastMapFog* fog = GetPlayerFogForChange(m_map.get(), human);
    ASSERT_TRUE(fog);
    // (30, 30) lies outside the area the human player sees, 0..21 x 0..29, so it starts fogged.
    // Its neighbour (31, 30) serves as the cell that must not change.
    const CKyPoint cell(30, 30);
    bool fogged = false;
    ASSERT_TRUE(fog->GetFog(fogged, cell) && fogged);
    ASSERT_TRUE(flat->IsCellHidden(cell));
    ASSERT_TRUE(flat->IsCellHidden({31, 30}));
    // The redraw above has already changed the map, so the mark of a change is cleared first;
    // IsChanged then answers for the one cell alone.
    flat->ClearChanged();
    ASSERT_TRUE(fog->SetFogCell(false, cell));
    // SetFogCell changes the player's fog, and this call carries the change on to the iso map and
    // the minimap.
    RedrawFogCells({cell}, fog, m_map.get(), true);
    EXPECT_FALSE(flat->IsCellHidden(cell));
    EXPECT_TRUE(flat->IsCellHidden({31, 30}));
    EXPECT_TRUE(flat->IsChanged());

    // Without a minimap the notices do nothing.
    PalMapReset();
    ASSERT_TRUE(fog->SetFogCell(true, cell));
    RedrawFogCells({cell}, fog, m_map.get(), true);
    RedrawMap(m_map.get(), &human);
    EXPECT_FALSE(GetIsoViewHolder());
}

} // namespace
