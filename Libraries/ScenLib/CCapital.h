#pragma once
// The capital of a race: a fortification of 5 x 5 cells whose regeneration, income and protection
// are those of its owner's race. It streams no fields of its own.
#include "ScenLib/CFortification.h"

class CCapital : public CFortification {
public:
    static constexpr int32_t kSide = 5;
    static constexpr int32_t kTier = 6;
    static constexpr int32_t kScoutRange = 6;

    explicit CCapital(const CNorvastID& id);
    ~CCapital() override;

    LFortCategory GetCategory() const override;
    // The owner race's REGEN_H; 0 without an owner race.
    int32_t GetRegeneration(const INorvastObjectMap* map) const override;
    int32_t GetScoutRange(const INorvastObjectMap* map) const override;
    int32_t GetTier(const INorvastObjectMap* map) const override;
    // The owner race's PROTECTION; nothing without an owner race.
    void GetProtectionModifiers(const INorvastObjectMap* map, KyVector<CNorvastID>& out) const override;
    void StreamOwnFields(INorvastObjectMap* map, INorvastStream& stream) override;
};
