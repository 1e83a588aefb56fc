/*
 * Maps a server action to the function that builds its effects. Each row holds a lambda that picks
 * the fields its builder needs out of the shared argument structure. The lambdas capture nothing,
 * so they convert to plain function pointers, and FindDiplomacyBuilder hands one back for the
 * caller to run.
 */
#include "Server/EventMgr/DiplomacyBuilderRows.h"

#include "Server/EventMgr/DiplomacyActionBuilders.h"

#include <iterator>

namespace {

// Which argument is what: the acting player is `player`; the other player of a diplomatic act is
// `target`; an offered object `object` with its holder `holder`; gold `value`; an answer `flag`.
const DiplomacyBuilderRow kDiplomacyBuilderRows[] = {
    {ServerActionId::DiploRelationPrev,
     [](const INorvastObjectMap& m, EffectList& e, const ServerActionArgs& a) {
         return BuildDiploRelationPrevEffects(m, e, a.player);
     }},
    {ServerActionId::GiveResource,
     [](const INorvastObjectMap& m, EffectList& e, const ServerActionArgs& a) {
         return BuildGiveResourceEffects(m, e, a.player, a.target, a.value);
     }},
    {ServerActionId::ProposeTrade,
     [](const INorvastObjectMap& m, EffectList& e, const ServerActionArgs& a) {
         return BuildProposeTradeEffects(m, e, a.player, a.target, a.object, a.holder, a.value);
     }},
    {ServerActionId::AcceptTrade,
     [](const INorvastObjectMap& m, EffectList& e, const ServerActionArgs& a) {
         // The acting player is the one who answers, so the proposer is the target and goes first,
         // the reverse of the ProposeTrade row.
         return BuildAcceptTradeEffects(m, e, a.target, a.player, a.object, a.holder, a.value, a.flag);
     }},
    {ServerActionId::ProposeAlliance,
     [](const INorvastObjectMap& m, EffectList& e, const ServerActionArgs& a) {
         return BuildProposeAllianceEffects(m, e, a.player, a.target);
     }},
    {ServerActionId::AcceptAlliance,
     [](const INorvastObjectMap& m, EffectList& e, const ServerActionArgs& a) {
         // Here the acting player stays first, unlike in the AcceptTrade row, because this builder
         // takes the answering player before the other one.
         return BuildAcceptAllianceEffects(m, e, a.player, a.target, a.flag);
     }},
    {ServerActionId::BreakAlliance,
     [](const INorvastObjectMap& m, EffectList& e, const ServerActionArgs& a) {
         return BuildBreakAllianceEffects(m, e, a.player, a.target);
     }},
};

} // namespace

DiplomacyBuilder FindDiplomacyBuilder(ServerActionId action) {
    // The first matching row wins, so a second row for the same action would never be reached.
    for (const DiplomacyBuilderRow& row : kDiplomacyBuilderRows)
        if (row.action == action) return row.build;
    return nullptr;
}
