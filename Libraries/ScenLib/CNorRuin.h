#pragma once
// A ruin on the map: a 3 x 3 site guarded by a group of units, holding a reward of gold and mana
// and possibly an item, which the first player whose stack defeats the guards loots. It remembers
// which players have visited it.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KySet.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/IAiPriority.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>

class CScenarioVisitor;

class CNorRuin : public INorScenarioObject, public IMapElement, public IAiPriority {
public:
    static constexpr int kType = kIdTypeRuin;
    static constexpr int32_t kSide = 3;

    explicit CNorRuin(const CNorvastID& id);
    ~CNorRuin() override;
    // The guard points back at its ruin.
    CNorRuin(const CNorRuin&) = delete;
    CNorRuin& operator=(const CNorRuin&) = delete;

    const char* GetTitle() const { return m_title.c_str(); }
    const ScenarioText& GetTitleText() const { return m_title; }
    const ScenarioText& GetDescription() const { return m_description; }
    const CCurrency& GetCash() const { return m_cash; }
    // The reward's item type; empty when there is none.
    const CNorvastID& GetItem() const { return m_item; }
    // Empty while nobody looted the ruin.
    const CNorvastID& GetLooter() const { return m_looter; }
    int32_t GetImage() const { return m_image; }
    const KySet<CNorvastID>& GetVisiters() const { return m_visiters; }
    const CNorUnitGroupRuin& GetGroup() const { return m_guards; }
    CNorUnitGroupRuin& GetGroup() { return m_guards; }

    // Set when the scenario is made.
    void SetTitle(const char* text) { m_title.SetText(text); }
    void SetDescription(const char* text) { m_description.SetText(text); }
    void SetCash(const CCurrency& cash) { m_cash = cash; }
    void SetItem(const CNorvastID& itemType) { m_item = itemType; }
    void SetImage(int32_t image) { m_image = image; }

    bool HasVisiter(const CNorvastID& player) const;
    // Inserts the player (nothing changes when it is there already); true.
    bool AddVisiter(const CScenarioVisitor& visitor, const CNorvastID& player);
    // Refused when the ruin has a looter and the new value is not empty: a looter is set once, and
    // clearing it is always allowed.
    bool SetLooter(const CScenarioVisitor& visitor, const CNorvastID& looter);
    // The cell lies in the ruin's area.
    bool Contains(const CKyPoint& cell) const;
    // Position + size - 1 on both axes.
    CKyPoint GetLastCell() const;

    // Stream "SRuin.dbf": "RUIN_ID", "TITLE", "DESC", "IMAGE", "POS_X"/"POS_Y", "CASH", "ITEM",
    // "LOOTER", "AIPRIORITY"; the visitors in "SRuinV.dbf" ("RUIN_ID", "VISITER", count RUIN_VISIT);
    // the guard in "SUGroup.dbf".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // Every cell of the area holds the ruin in the plan; the guard is a valid group; a looter or a
    // visitor is a player of the map, and a reward item a type of the global data.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

private:
    CNorUnitGroupRuin m_guards;
    ScenarioText m_title;
    ScenarioText m_description;
    CCurrency m_cash;
    CNorvastID m_item;
    CNorvastID m_looter;
    KySet<CNorvastID> m_visiters;
    int32_t m_image = 0;
};

CNorRuin* GetRuin(const INorvastObjectMap* map, const CNorvastID& ruin);
CNorRuin* GetRuinForChange(INorvastObjectMap* map, const CNorvastID& ruin);
// The last cell of the ruin; false, and (0, 0), when the identifier names no ruin.
bool GetRuinEntrance(const INorvastObjectMap* map, const CNorvastID& ruin, CKyPoint& cell);
