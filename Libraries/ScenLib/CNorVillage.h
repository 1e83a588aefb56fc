#pragma once
// A town: a fortification of 4 x 4 cells with its size 1..5, growth and riot turns, a regeneration
// and a protection bonus, and the races that have owned it. Its scouting, regeneration and
// protection come from the city information of its owner's race (of the neutral race for a neutral
// owner), per size.
#include "GlobalData/CCurrency.h"
#include "ScenLib/CFortification.h"

class CVillageInfo;

class CNorVillage : public CFortification {
public:
    static constexpr int32_t kSide = 4;
    static constexpr int32_t kMinSize = 1;
    static constexpr int32_t kMaxSize = 5;

    explicit CNorVillage(const CNorvastID& id);
    ~CNorVillage() override;
    void FillSchemaSample() override;

    LFortCategory GetCategory() const override;
    // The size's REGEN_F raised by REGEN_B per cent; 0 for a size outside 1..5.
    int32_t GetRegeneration(const INorvastObjectMap* map) const override;
    // The size's SCOUT; 0 outside 1..5.
    int32_t GetScoutRange(const INorvastObjectMap* map) const override;
    // The size.
    int32_t GetTier(const INorvastObjectMap* map) const override;
    // The size's PROTECTION (the empty id outside 1..5), then PROTECT_B when set.
    void GetProtectionModifiers(const INorvastObjectMap* map, KyVector<CNorvastID>& out) const override;
    void StreamOwnFields(INorvastObjectMap* map, INorvastStream& stream) override;

    int32_t GetSize() const { return m_size; }
    const TurnValue& GetGrowthTurn() const { return m_growthTurn; }
    const TurnValue& GetRiotTurn() const { return m_riotTurn; }
    const CPercent& GetRegenerationBonus() const { return m_regenerationBonus; }
    const CNorvastID& GetProtectionBonus() const { return m_protectionBonus; }
    const KyVector<LRaceCategory>& GetPreviousOwners() const { return m_previousOwners; }

    // Fields the game and the editor write directly.
    void SetGrowthTurn(const TurnValue& turn) { m_growthTurn = turn; }
    void SetRiotTurn(const TurnValue& turn) { m_riotTurn = turn; }
    void SetRegenerationBonus(const CPercent& bonus) { m_regenerationBonus = bonus; }
    void SetProtectionBonus(const CNorvastID& modifier) { m_protectionBonus = modifier; }

    // SetOwner.
    bool ChangeVillageOwner(const CScenarioVisitor& visitor, const CNorvastID& owner,
                            const CNorvastID& subRace);
    // Refused below 1.
    bool ChangeVillageSize(const CScenarioVisitor& visitor, int32_t size);
    // Adding answers whether the race was inserted (at the end); removing whether it was present.
    bool ChangePreviousOwner(const CScenarioVisitor& visitor, const LRaceCategory& race, bool add);
    bool HasPreviousOwner(const LRaceCategory& race) const;

private:
    // The city information of the owner's race, of the neutral race for a neutral owner.
    const CVillageInfo* GetCityInfo(const INorvastObjectMap* map) const;

    int32_t m_size = -1;
    TurnValue m_growthTurn;
    TurnValue m_riotTurn;
    CPercent m_regenerationBonus;
    CNorvastID m_protectionBonus;
    KyVector<LRaceCategory> m_previousOwners;
};

// True for a town whose riot turn is not 0.
bool IsVillageInRiot(const CFortification* fortification);
