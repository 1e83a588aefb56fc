#pragma once
// A race ("Grace.dbf"): what a player plays. Its category, name, the units it hires (leaders and
// soldiers), its guardian and noble, its income, scouting range and capital rules, and the three
// companion lists it owns: leader names ("TLeader.dbf"), player descriptions ("TPlayer.dbf") and
// city information ("GCityInf.dbf").
#include "GlobalData/CCurrency.h"
#include "GlobalData/CRaceLeaderNames.h"
#include "GlobalData/CRacePlayerDesc.h"
#include "GlobalData/CTextRef.h"
#include "GlobalData/CVillageInfo.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"

#include <cstdint>
#include <functional>
#include <memory>

class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

class TRaceType : public CGlobalRecord {
public:
    static constexpr const char* kFileName = "Grace.dbf";
    static constexpr int kMaxLeaders = 4;
    static constexpr int kMaxSoldiers = 5;
    // The level of a capital among fortifications; villages have levels 1 to 5.
    static constexpr int kCapitalLevel = 6;

    struct Data {
        LRaceCategory category;
        CTextRef name;
        bool playable = false;
        CNorvastID guardian = g_invalidNorvastId;
        CNorvastID noble = g_invalidNorvastId;
        // The non-empty identifiers of LEADER_1..4 and SOLDIER_1..5, in field order.
        KyVector<CNorvastID> leaders;
        KyVector<CNorvastID> soldiers;
        CPercent regeneration;
        int32_t scout = 0;
        CCurrency income;
        CNorvastID protection = g_invalidNorvastId;
        std::unique_ptr<CRaceLeaderNames> leaderNames;
        std::unique_ptr<CRacePlayerDesc> malePlayers;
        std::unique_ptr<CRacePlayerDesc> femalePlayers;
        std::unique_ptr<CVillageInfo> cityInfo;
    };

    TRaceType() = default;
    ~TRaceType() override;

    // Reads the current row with the race's city information, leader names and player
    // descriptions.
    static std::unique_ptr<TRaceType> Read(CDBTable& table, const char* folder, IDBenvironment* env,
                                           const CGlobalData& holder);

    const LRaceCategory& GetCategory() const { return m_data.category; }
    const char* GetName() const { return m_data.name.GetText(); }
    const CTextRef& GetNameRef() const { return m_data.name; }
    bool IsPlayable() const { return m_data.playable; }
    const CNorvastID& GetGuardian() const { return m_data.guardian; }
    const CNorvastID& GetNoble() const { return m_data.noble; }
    // The capital's regeneration (REGEN_H).
    const CPercent& GetRegeneration() const { return m_data.regeneration; }
    int32_t GetScout() const { return m_data.scout; }
    const CCurrency& GetIncome() const { return m_data.income; }
    const CNorvastID& GetProtection() const { return m_data.protection; }
    const CRaceLeaderNames* GetLeaderNames() const { return m_data.leaderNames.get(); }
    // The male descriptions when `male` is true, else the female ones.
    const CRacePlayerDesc* GetPlayerDesc(bool male) const;
    const CVillageInfo* GetCityInfo() const { return m_data.cityInfo.get(); }
    const KyVector<CNorvastID>& GetLeaders() const { return m_data.leaders; }
    const KyVector<CNorvastID>& GetSoldiers() const { return m_data.soldiers; }

    int GetLeaderCount() const { return static_cast<int>(m_data.leaders.size()); }
    // The leader of index 1..GetLeaderCount(); the invalid identifier outside.
    CNorvastID GetLeader(int index) const;

    // The first listed soldier whose unit type has `branch`; the invalid identifier when none (or
    // while the global data is not loaded).
    CNorvastID FindSoldier(const LUnitBranch& branch) const;
    CNorvastID FindSoldier(const LUnitBranch& branch, const CGlobalData& holder) const;
    // The first listed soldier that `accept` selects; the invalid identifier when none.
    CNorvastID FindSoldier(const std::function<bool(const CNorvastID&)>& accept) const;

    int GetCapitalLevel() const { return kCapitalLevel; }

    // Checks the units, the branches of the soldiers, the city information and the protection.
    void Link(const CGlobalData& holder) override;

private:
    Data m_data;
};

// Reads "Grace.dbf" (slot 33).
std::unique_ptr<CGlobalObjectTable> LoadRaceTypes(CGlobalDataTables& tables, const char* folder,
                                                  IDBenvironment* env, CGlobalData& holder);

// The link pass of the race table: every race in identifier order, then a race of each category
// L_HUMAN, L_DWARF, L_HERETIC and L_UNDEAD must be present.
void LinkRaceTypes(const CGlobalObjectTable& races, const CGlobalData& holder);

// True for a race category other than the five main ones (L_HUMAN, L_UNDEAD, L_HERETIC, L_DWARF
// and L_NEUTRAL): the neutral kinds and any value of no built-in constant.
bool IsOutsideMainRaces(const LRaceCategory& category);

// The home terrain of a race category: L_HU, L_HE, L_UN and L_DW for L_HUMAN, L_HERETIC, L_UNDEAD
// and L_DWARF, L_NE for every other category. The interface counts a race's share of the map with
// it.
LTerrainCategory RaceToSubRaceCategory(const LRaceCategory& category);
