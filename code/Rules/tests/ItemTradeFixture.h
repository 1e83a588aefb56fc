#pragma once
// The world of the item and site trade rule tests: the sample Globals loaded once per suite, and for
// every test a fresh sample scenario with the objects the tests name, plus builders that add
// stacks, items and money through the game's visitors.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace itemtrade {

// Item types of the sample Globals.
inline constexpr const char kArmour[] = "G000IG0001"; // armour with a modifier
inline constexpr const char kPlainArmour[] = "G000IG0002";
inline constexpr const char kWeapon[] = "G000IG0003";
inline constexpr const char kJewel[] = "G000IG0004";
inline constexpr const char kBanner[] = "G000IG0005";
inline constexpr const char kTravel[] = "G000IG0006";
inline constexpr const char kOrb[] = "G000IG0007";
inline constexpr const char kTalisman[] = "G000IG0008";
inline constexpr const char kScroll[] = "G000IG0009";
inline constexpr const char kWand[] = "G000IG000a";
inline constexpr const char kBoostPotion[] = "G000IG000b";
inline constexpr const char kPermanentPotion[] = "G000IG000c";
inline constexpr const char kHealPotion[] = "G000IG000d"; // heals 50
inline constexpr const char kRevivePotion[] = "G000IG000f";
inline constexpr const char kValuable[] = "G000IG0010";
inline constexpr const char kSpecial[] = "G000IG0011";
// Leader types: armour, banners and weapon mastery; wands and orbs; wands, talismans, armour and
// banners.
inline constexpr const char kArmouredLeader[] = "G000UU0011";
inline constexpr const char kWandLeader[] = "G000UU0014";
inline constexpr const char kHereticLeader[] = "G000UU0040";

CNorvastID ItemTradeId(const char* text);
std::string ItemTradeText(const CNorvastID& id);

// What a map looks like from outside: its scenario file and its identifier counters.
struct MapState {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> counters;
    friend bool operator==(const MapState& a, const MapState& b) {
        return a.bytes == b.bytes && a.counters == b.counters;
    }
};

class ItemTradeSuite : public kytest::WorldSuite {
public:
    static void SetUpTestSuite();
    void SetUp() override { Reload(); }
    // A fresh sample scenario with the objects found anew.
    void Reload();

    INorvastObjectMap* Map() { return m_map.get(); }
    CNorvastScenarioMap& Scenario() { return *m_map; }

    // The scenario's file and identifier counters as they stand.
    MapState State();

    // A new stack led by a new unit of the type on a free cell near `near` (neutral, as the game
    // creates it); its id.
    CNorvastID NewStack(const char* leaderType, const CKyPoint& near = CKyPoint(6, 6));
    // A free cell near `near` where a stack may stand.
    CKyPoint FreeCell(const CKyPoint& near);
    // A new item of the type in the holder's inventory; its id.
    CNorvastID Give(const CNorvastID& holder, const char* itemType);
    // The same, equipped in the slot.
    CNorvastID Wear(const CNorvastID& stack, const char* itemType, int32_t slot);
    CNorvastID LeaderOf(const CNorvastID& stack);
    void Kill(const CNorvastID& unit);
    void Wound(const CNorvastID& unit, int32_t hp);
    void SetBank(const CNorvastID& player, const char* amount);
    CCurrency Bank(const CNorvastID& player);

    std::unique_ptr<CNorvastScenarioMap> m_map;
    // The sample's players 1 (human) and 2 (heretic); the human stack in its capital, the heretic
    // stack in the open; the capital; the bag and its two items; one site of each kind.
    CNorvastID m_human, m_heretic, m_humanStack, m_hereticStack, m_capital, m_bag;
    CNorvastID m_merchant, m_camp, m_tower, m_trainer;
};

} // namespace itemtrade
