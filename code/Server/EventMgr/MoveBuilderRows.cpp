#include "Server/EventMgr/MoveBuilderRows.h"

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

const MoveActionBuilderRow kMoveActionBuilderRows[] = {
    {ServerActionId::StackMove, BuildStackMoveRow},
    {ServerActionId::LeaderDropRod, BuildDropRodRow},
};

} // namespace

MoveActionBuilder FindMoveActionBuilder(ServerActionId action) {
    for (const MoveActionBuilderRow& row : kMoveActionBuilderRows)
        if (row.action == action) return row.build;
    return nullptr;
}
