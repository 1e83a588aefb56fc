#include "Server/EventMgr/MoveBuilderRows.h"

#include "Server/EventMgr/BuildEndBattleEffects.h"

#include <iterator>

namespace {

// The request's start cell, and its target cell in the two values.
bool BuildStackMoveRow(MoveBuildContext& context, EffectList& effects, const ServerActionArgs& args) {
    return BuildStackMoveEffects(context, effects, args.stack, args.path, args.cell,
                                 CKyPoint(args.value, args.value2));
}

bool BuildDropRodRow(MoveBuildContext& context, EffectList& effects, const ServerActionArgs& args) {
    return BuildDropRodEffects(context, effects, args.stack, args.cell);
}

// The battle's logic and record travel in the arguments; a removal or capture at the end reads the
// network-service flag of the context.
bool BuildEndBattleRow(MoveBuildContext& context, EffectList& effects, const ServerActionArgs& args) {
    if (!args.battleLogic || !args.battle) return false;
    return BuildEndBattleEffects(context.map, effects, *args.battleLogic, *args.battle, context.netService);
}

const MoveActionBuilderRow kMoveActionBuilderRows[] = {
    {ServerActionId::StackMove, BuildStackMoveRow},
    {ServerActionId::LeaderDropRod, BuildDropRodRow},
    {ServerActionId::EndBattle, BuildEndBattleRow},
};

} // namespace

MoveActionBuilder FindMoveActionBuilder(ServerActionId action) {
    for (const MoveActionBuilderRow& row : kMoveActionBuilderRows)
        if (row.action == action) return row.build;
    return nullptr;
}
