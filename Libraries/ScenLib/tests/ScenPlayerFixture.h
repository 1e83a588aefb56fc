#pragma once
// A scenario of players and what they own, built in code over the sample Globals, and the
// comparison of two maps object by object; also a changed set of sample Globals loaded for one
// test.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestSupport.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scentest {

// A visitor for calling the changing operations of objects directly.
class CTestVisitor : public CScenarioVisitor {
public:
    explicit CTestVisitor(INorvastObjectMap* map) : CScenarioVisitor(map) {}
    bool CanApply() const override { return true; }
    bool Apply() override { return true; }
};

// An identifier from its text (global records of the sample set).
CNorvastID Gid(const char* text);

// Records of the sample Globals.
namespace sample {
inline constexpr const char kHumanRace[] = "G000RR0001";
inline constexpr const char kDwarfRace[] = "G000RR0002";
inline constexpr const char kNeutralRace[] = "G000RR0005";
inline constexpr const char kHumanWarrior[] = "G000LR0001";
inline constexpr const char kHumanMage[] = "G000LR0002";
inline constexpr const char kDwarfWarrior[] = "G000LR0004";
inline constexpr const char kNeutralMage[] = "G000LR000d";
// Human buildings: guild, temple, magic tower; fighters 2 (branch 358), fighters 3 requiring it,
// archers 2 (branch 357), mages 2 (356), specials 2 (355), side shows 1 (354).
inline constexpr const char kGuild[] = "G000BB0001";
inline constexpr const char kTemple[] = "G000BB0002";
inline constexpr const char kTower[] = "G000BB0003";
inline constexpr const char kFighters2[] = "G000BB0004";
inline constexpr const char kFighters3[] = "G000BB0005";
inline constexpr const char kArchers2[] = "G000BB0006";
inline constexpr const char kMages2[] = "G000BB0007";
inline constexpr const char kSpecials2[] = "G000BB0008";
inline constexpr const char kSideShow1[] = "G000BB0021";
// A dwarf guild.
inline constexpr const char kDwarfGuild[] = "G000BB0009";
} // namespace sample

// The identifiers of player `counter` of scenario `number` and of what it owns.
struct PlayerIds {
    CNorvastID player;
    CNorvastID knownSpells;
    CNorvastID buildings;
    CNorvastID fog;
};
PlayerIds PlayerIdsOf(int counter, int number = 1);

// Adds a player with its known-spells and buildings objects (lists in the given order).
CNorPlayer* AddPlayer(CNorvastScenarioMap& map, int counter, const CNorPlayerData& data,
                      const KyVector<CNorvastID>& spells = {}, const KyVector<CNorvastID>& buildings = {});

// The players of BuildPlayerWorld.
inline constexpr int kHumanPlayer = 1;   // human race, played by a person, mage lord
inline constexpr int kDwarfPlayer = 2;   // dwarf race, computer player
inline constexpr int kNeutralPlayer = 3; // the neutral race

// A scenario of every kind of the players' objects: the information (human, dwarf and neutral
// races), the three players above with known spells and buildings (kept unsorted), spies, four
// sub-races (one of them custom), the diplomacy of the three races and a quest log with entries of
// two players.
void BuildPlayerWorld(CNorvastScenarioMap& map);

// Every object of `expected` is in `actual` under its identifier, of the same class, with the
// same fields; and `actual` holds nothing more.
void ExpectSameObjects(const CNorvastScenarioMap& expected, const CNorvastScenarioMap& actual);

// The sample Globals changed by `change` (through the program's test world) are the loaded global
// data for the object's life; the plain sample is loaded again afterwards.
class ScopedGlobalsVariant {
public:
    explicit ScopedGlobalsVariant(const std::function<void(kytest::TestWorld&)>& change);
    ~ScopedGlobalsVariant();
    ScopedGlobalsVariant(const ScopedGlobalsVariant&) = delete;
    ScopedGlobalsVariant& operator=(const ScopedGlobalsVariant&) = delete;

    // Empty when the changed set loaded, else why not.
    const std::string& GetError() const { return m_error; }

private:
    std::string m_error;
};

// Edits of a saved file, at the first field of that name after the header: an int32 value, a text
// value of the same length, or the whole field (its name and `valueSize` bytes) removed.
void EditIntField(std::vector<uint8_t>& file, const std::string& name, int32_t value);
void EditTextField(std::vector<uint8_t>& file, const std::string& name, const std::string& text);
void DropField(std::vector<uint8_t>& file, const std::string& name, size_t valueSize);

} // namespace scentest
