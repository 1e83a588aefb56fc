#pragma once
// A sub-race of a scenario: the people a player or a neutral group belongs to, with its category,
// owning player, own name (used only by the category L_CUSTOM) and banner. Stacks and
// fortifications refer to it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>

class CNorSubRace : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeSubRace;

    explicit CNorSubRace(const CNorvastID& id);
    // A sub-race built in code; a category other than L_CUSTOM takes its own banner.
    CNorSubRace(const CNorvastID& id, const LSubRaceCategory& category, const CNorvastID& player,
                const char* name, int32_t banner);
    ~CNorSubRace() override;

    const LSubRaceCategory& GetCategory() const { return m_category; }
    const CNorvastID& GetPlayer() const { return m_player; }
    int32_t GetBanner() const { return m_banner; }
    // The own name for L_CUSTOM; otherwise the name of the first sub-race type of the category in
    // the global data, or the empty text.
    const char* GetName() const;

    // The banner of each category: L_HUMAN 0, L_UNDEAD 1, L_HERETIC 2, L_DWARF 3, L_NEUTRAL 4, the
    // neutral peoples 5 to 12, L_CUSTOM 13, anything else 0.
    static int32_t BannerFromCategory(const LSubRaceCategory& category);

    // Stream "SSubRace.dbf", one record.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;

private:
    LSubRaceCategory m_category = LSubRaceCategory::L_CUSTOM;
    CNorvastID m_player;
    ScenarioText m_name;
    int32_t m_banner = 0;
};

// The first sub-race of the map, in the map's order, whose category has the value of `category`;
// null when none.
CNorSubRace* FindSubRace(const INorvastObjectMap* map, const LSubRaceCategory& category);
// Empties `result`, then appends the identifier of every sub-race of the player in the map's order.
void GetSubRacesOfPlayer(const INorvastObjectMap* map, const CNorvastID& player,
                         KyVector<CNorvastID>& result);
