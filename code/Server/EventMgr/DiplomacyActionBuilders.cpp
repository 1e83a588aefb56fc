/*
 * Turns diplomacy, trade, gift and alliance requests into effects on the caller's list. Each
 * builder first checks that its ids name players; if not, it appends nothing and still answers
 * true. The one false answer comes from breaking an alliance that does not exist. The effects name
 * the acting player first, so an answer to a trade lists the answering player before the proposer.
 */
#include "Server/EventMgr/DiplomacyActionBuilders.h"

#include "Rules/DiplomacyRules.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CEffectAlliance.h"
#include "Server/CEffectDiploRelation.h"
#include "Server/CEffectGiveGold.h"
#include "Server/CEffectTrade.h"
#include "Server/EventMgr/EffectList.h"

namespace {

// Both ids must name players of the map; the builders for two players use this as their gate.
bool ArePlayersOf(const INorvastObjectMap& map, const CNorvastID& a, const CNorvastID& b) {
    return GetPlayer(&map, a) && GetPlayer(&map, b);
}

} // namespace

bool BuildDiploRelationPrevEffects(const INorvastObjectMap& map, EffectList& effects,
                                   const CNorvastID& player) {
    const CNorPlayer* self = GetPlayer(&map, player);
    const CNorDiplomacy* diplomacy = GetDiplomacy(&map);
    // Without the player or the diplomacy object there is nothing to record, which is not a
    // failure.
    if (!self || !diplomacy) return true;
    for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next()) {
        const CNorPlayer* other = GetPlayer(&map, *it.GetId());
        if (!other || other == self) continue;
        // The relation is looked up by the two races, while the effect names the players by id.
        const int32_t relation = diplomacy->GetRelation(self->GetRaceCategory(), other->GetRaceCategory());
        effects.Push(new CEffectDiploRelation(player, other->GetId(), relation, relation));
    }
    return true;
}

bool BuildGiveResourceEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& giver,
                              const CNorvastID& receiver, int32_t amount) {
    if (ArePlayersOf(map, giver, receiver)) effects.Push(new CEffectGiveGold(giver, receiver, amount));
    return true;
}

bool BuildProposeTradeEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& proposer,
                              const CNorvastID& receiver, const CNorvastID& offered, const CNorvastID& second,
                              int32_t gold) {
    if (!ArePlayersOf(map, proposer, receiver)) return true;
    // Only an offered spell is checked; a nonzero answer from CheckTradeSpell refuses it. The
    // refusal is built as if the receiver had answered no, hence the receiver in first place and
    // the false flag. Any other offer goes on as a proposal.
    if (offered.GetType() == kIdTypeSpell && CheckTradeSpell(&map, proposer, receiver, offered) != 0)
        effects.Push(new CEffectAcceptTrade(receiver, proposer, offered, second, gold, false));
    else
        effects.Push(new CEffectProposeTrade(proposer, receiver, offered, second, gold));
    return true;
}

bool BuildAcceptTradeEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& proposer,
                             const CNorvastID& answering, const CNorvastID& offered, const CNorvastID& second,
                             int32_t gold, bool accepted) {
    if (ArePlayersOf(map, proposer, answering))
        effects.Push(new CEffectAcceptTrade(answering, proposer, offered, second, gold, accepted));
    return true;
}

bool BuildProposeAllianceEffects(const INorvastObjectMap& map, EffectList& effects,
                                 const CNorvastID& proposer, const CNorvastID& receiver) {
    if (ArePlayersOf(map, proposer, receiver)) effects.Push(new CEffectProposeAlliance(proposer, receiver));
    return true;
}

bool BuildAcceptAllianceEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                                const CNorvastID& other, bool accepted) {
    if (ArePlayersOf(map, player, other))
        effects.Push(new CEffectChangeAlliance(player, other, accepted, false));
    return true;
}

bool BuildBreakAllianceEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                               const CNorvastID& other) {
    if (!ArePlayersOf(map, player, other)) return true;
    // This comes after the player check, so ids that name no players answer true, while two real
    // players without an alliance answer false.
    if (!AreAllied(&map, player, other)) return false;
    effects.Push(new CEffectChangeAlliance(player, other, false, false));
    return true;
}
