#pragma once
// Ownership effects: an empty town taken, an empty capital taken (which defeats its player while
// the capital keeps its owner), stacks given to another player, and the map changes that follow
// ownership: the fog around what a player owns and the terrain of its race around its towns and
// rods.
#include "KyBase/KyGeometry.h"
#include "Server/IEventEffect.h"

#include <cstdint>
#include <vector>

class CEffectCapture : public CEventEffectBase {
public:
    // A forced capture (a thief's) is not refused for a summoned or noble leader.
    CEffectCapture(const CNorvastID& stack, const CNorvastID& town, const CNorvastID& newOwner,
                   const CNorvastID& subRace, bool forced)
        : m_stack(stack), m_town(town), m_newOwner(newOwner), m_subRace(subRace), m_forced(forced) {}
    // False only when the town is missing or no town (a capital is taken by CEffectCaptureCapital).
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    CNorvastID m_town;
    CNorvastID m_newOwner;
    CNorvastID m_subRace;
    bool m_forced;
};

class CEffectCaptureCapital : public CEventEffectBase {
public:
    CEffectCaptureCapital(const CNorvastID& stack, const CNorvastID& capital, const CNorvastID& takerOwner)
        : m_stack(stack), m_capital(capital), m_takerOwner(takerOwner) {}
    // False when the capital is missing, no capital, visited or defended.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    CNorvastID m_capital;
    CNorvastID m_takerOwner;
};

class CEffectChangeOwner : public CEventEffectBase {
public:
    // `subject` is a stack or a stack template (every stack made from it, or the first only).
    CEffectChangeOwner(const CNorvastID& subject, const CNorvastID& newOwner, const CNorvastID& newSubRace,
                       bool playAnimation, bool firstOnly)
        : m_subject(subject), m_newOwner(newOwner), m_newSubRace(newSubRace), m_playAnimation(playAnimation),
          m_firstOnly(firstOnly) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetSubject() const { return m_subject; }
    const CNorvastID& GetNewOwner() const { return m_newOwner; }
    const CNorvastID& GetNewSubRace() const { return m_newSubRace; }
    bool PlaysAnimation() const { return m_playAnimation; }
    bool IsFirstOnly() const { return m_firstOnly; }

private:
    CNorvastID m_subject;
    CNorvastID m_newOwner;
    CNorvastID m_newSubRace;
    bool m_playAnimation;
    bool m_firstOnly;
};

class CEffectFog : public CEventEffectBase {
public:
    // Around the cell, or around the followed stack's cell when it exists; `unfog` reveals.
    CEffectFog(const CNorvastID& player, const CKyPoint& centre, const CNorvastID& follow, int32_t radius,
               bool unfog, bool silent)
        : m_player(player), m_centre(centre), m_follow(follow), m_radius(radius), m_unfog(unfog),
          m_silent(silent) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetPlayer() const { return m_player; }
    const CKyPoint& GetCentre() const { return m_centre; }
    const CNorvastID& GetFollow() const { return m_follow; }
    int32_t GetRadius() const { return m_radius; }
    bool IsUnfog() const { return m_unfog; }
    bool IsSilent() const { return m_silent; }

private:
    CNorvastID m_player;
    CKyPoint m_centre;
    CNorvastID m_follow;
    int32_t m_radius;
    bool m_unfog;
    bool m_silent;
};

class CEffectUnfogCity : public CEventEffectBase {
public:
    explicit CEffectUnfogCity(const CNorvastID& fortification) : m_fortification(fortification) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_fortification;
};

class CEffectTerrainCity : public CEventEffectBase {
public:
    // Fortifications and rods of the player; others are skipped.
    CEffectTerrainCity(const CNorvastID& player, std::vector<CNorvastID> objects)
        : m_player(player), m_objects(std::move(objects)) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_player;
    std::vector<CNorvastID> m_objects;
};
