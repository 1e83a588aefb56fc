#include "Server/ServerGameOperations.h"

#include "GlobalData/CGlobalData.h"

#include "Server/CEffectCapitalBuild.h"
#include "Server/CEffectGrowCity.h"

#include "Server/EventMgr/DiplomacyBuilderRows.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/NobleActionBuilders.h"
#include "Server/EventMgr/SpellBuilders.h"
#include "Server/INorMsgSender.h"
#include "Server/ServerProposals.h"

namespace {

bool BuildBeginTurnRow(const ServerActionArgs& args, const INorvastObjectMap& map, EffectList& effects,
                       const ServerBuildContext& context) {
    return BuildBeginTurnEffects(map, effects, args.player, context.turnStart);
}

bool BuildBeginNewTurnRow(const ServerActionArgs&, const INorvastObjectMap& map, EffectList& effects,
                          const ServerBuildContext&) {
    return BuildBeginNewTurnEffects(map, effects);
}

// The thief is `stack`, its target `target`, the item, spell or item type taken `object`.
bool BuildNobleActionRow(const ServerActionArgs& args, const INorvastObjectMap& map, EffectList& effects,
                         const ServerBuildContext& context) {
    return BuildNobleActionEffects(map, effects, context.nobleCategory, args.stack, args.target, args.object,
                                   context.netService);
}

bool BuildNobleActionCancelRow(const ServerActionArgs& args, const INorvastObjectMap& map,
                               EffectList& effects, const ServerBuildContext&) {
    return BuildNobleActionCancelEffects(map, effects, args.stack);
}

// The caster is `player`, the spell `object`, aimed at `cell`; `flag` lets the spell bank pay (a
// computer player's choice). A player's cast is never free. A computer player's summoning may give
// the new stack an order: its value in `value`, marked by `value2`, its target in `target`.
bool BuildSpellCastRow(const ServerActionArgs& args, const INorvastObjectMap& map, EffectList& effects,
                       const ServerBuildContext& context) {
    SpellSummonOrder summonOrder;
    if (args.value2 == 1) {
        const CGlobalData* globals = GlobalDataGet();
        const auto* orders = globals ? globals->GetOrderCategoryTable() : nullptr;
        const LOrderCategory order = orders ? orders->Find(args.value) : LOrderCategory();
        if (order.IsResolved()) {
            summonOrder.given = true;
            summonOrder.order = order;
            summonOrder.target = args.target;
        }
    }
    return BuildSpellCastEffects(map, effects, args.player, args.object, args.cell, args.flag, summonOrder,
                                 false, context.netService);
}

// The user is `stack`, the item `object` carried by `holder`.
bool BuildCastWandScrollRow(const ServerActionArgs& args, const INorvastObjectMap& map, EffectList& effects,
                            const ServerBuildContext& context) {
    return BuildCastWandScrollEffects(map, effects, args.player, args.stack, args.holder, args.object,
                                      args.cell, context.netService);
}

bool BuildSpellResearchRow(const ServerActionArgs& args, const INorvastObjectMap& map, EffectList& effects,
                           const ServerBuildContext&) {
    return BuildSpellResearchEffects(map, effects, args.player, args.object, false);
}

// The town `target` grows for its owner.
bool BuildVillageGrowRow(const ServerActionArgs& args, const INorvastObjectMap&, EffectList& effects,
                         const ServerBuildContext&) {
    effects.Push(new CEffectGrowCity(args.target));
    return true;
}

// The player builds `object` in the capital; `flag` builds it without cost (a computer player's free
// building). A player's request is never free.
bool BuildCapitalBuildRow(const ServerActionArgs& args, const INorvastObjectMap&, EffectList& effects,
                          const ServerBuildContext&) {
    effects.Push(new CEffectCapitalBuild(args.player, args.object, args.request ? false : args.flag));
    return true;
}

// One row per action with a builder.
const ServerBuilderRow kServerBuilderRows[] = {
    {ServerActionId::BeginTurn, &BuildBeginTurnRow},
    {ServerActionId::BeginNewTurn, &BuildBeginNewTurnRow},
    {ServerActionId::NobleAction, &BuildNobleActionRow},
    {ServerActionId::NobleActionCancel, &BuildNobleActionCancelRow},
    {ServerActionId::SpellCast, &BuildSpellCastRow},
    {ServerActionId::CastWandScroll, &BuildCastWandScrollRow},
    {ServerActionId::SpellResearch, &BuildSpellResearchRow},
    {ServerActionId::VillageGrow, &BuildVillageGrowRow},
    {ServerActionId::CapitalBuildStruct, &BuildCapitalBuildRow},
};

} // namespace

ServerBuilder FindServerBuilder(ServerActionId action) {
    for (const ServerBuilderRow& row : kServerBuilderRows)
        if (row.action == action) return row.build;
    return nullptr;
}

ServerGameOperations::ServerGameOperations(IServerActionHost& host, ServerProposals& proposals)
    : m_host(host), m_proposals(proposals), m_directActions(host) {}

ServerGameOperations::~ServerGameOperations() = default;

bool ServerGameOperations::BuildEffects(ServerActionId action, const ServerActionArgs& args,
                                        const INorvastObjectMap& map, EffectList& effects) {
    if (!m_proposals.CloseAnswered(action, args)) {
        m_host.GetActionSender().SendRefresh();
        return false;
    }
    LNobleActionCat nobleCategory;
    if (!nobleChoices.Allows(action, args, &nobleCategory)) return false;
    if (const ServerBuilder build = FindServerBuilder(action)) {
        const ServerBuildContext context{turnStart, netService, nobleCategory};
        return build(args, map, effects, context);
    }
    const DiplomacyBuilder build = FindDiplomacyBuilder(action);
    return build && build(map, effects, args);
}

bool ServerGameOperations::RunDirect(ServerActionId action, const ServerActionArgs& args) {
    return m_directActions.Run(action, args);
}
