/*
 * Lifts and restores a player's fog around the fortifications and stacks he owns. Sight is built
 * as a set of cells by AddRevealSquare and written by ApplyCellsToFog; the functions for a single
 * object join the two. The entry points that change the map fetch the player's fog through
 * GetPlayerFogForChange inside RunAsOneChange, and they answer true even when there is nothing to
 * do.
 */
#include "Rules/FogReveal.h"

#include "GlobalData/IUsUnit.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"

namespace {

// A stack sees as far as its leader's type scouts; without a stack leader the range is 0.
int32_t FogRevealLeaderScout(const INorvastObjectMap* map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    return view ? view->GetScout() : 0;
}

// Reveals around every fortification and then every stack the player owns, in map order.
void FogRevealOwnedObjects(const INorvastObjectMap* map, CNorvastMapFog& fog, const CNorvastID& player) {
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (fortification && fortification->GetOwner() == player)
            RevealAroundFortification(map, fog, *it.GetId());
    }
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && stack->GetOwner() == player) RevealAroundStack(map, fog, *it.GetId(), CKyPoint(-1, -1));
    }
}

} // namespace

// The square is half-open: x2 and y2 lie one past the last cell. A 1 by 1 object at (10, 10) with
// radius 2 covers 8 to 12 both ways, 25 cells, and 21 once the corners are cut. Pass an empty set,
// since the corner cuts would also remove cells added earlier.
void AddRevealSquare(MapPointSet& cells, const CKyRect& rect, int32_t radius, int32_t side) {
    int32_t x1 = rect.x1 - radius;
    int32_t y1 = rect.y1 - radius;
    int32_t x2 = rect.x2 + radius;
    int32_t y2 = rect.y2 + radius;
    // Only a radius of at least half the map is clipped to the map. With side 48, radius 24 is
    // clipped, while radius 5 at the edge leaves cells outside the map in the set.
    if (radius >= side / 2) {
        if (x1 < 0) x1 = 0;
        if (y1 < 0) y1 = 0;
        if (x2 > side) x2 = side;
        if (y2 > side) y2 = side;
    }
    if (x1 >= x2 || y1 >= y2) return;
    for (int32_t y = y1; y < y2; ++y)
        for (int32_t x = x1; x < x2; ++x)
            cells.insert(CKyPoint(x, y));
    // The seen area is round-ish: its corners are cut unless they are the map's own corners.
    if (!(x1 == 0 && y1 == 0)) cells.erase(CKyPoint(x1, y1));
    // The last row is y2 - 1, so a clipped square reaches the map's corner when y2 equals side:
    // with side 48, cell (0, 47) stays.
    if (!(x1 == 0 && y2 == side)) cells.erase(CKyPoint(x1, y2 - 1));
    if (!(x2 == side && y1 == 0)) cells.erase(CKyPoint(x2 - 1, y1));
    if (!(x2 == side && y2 == side)) cells.erase(CKyPoint(x2 - 1, y2 - 1));
}

void ApplyCellsToFog(bool fogged, CNorvastMapFog& fog, const MapPointSet& cells, MapPointSet* changed) {
    for (const CKyPoint& cell : cells) {
        bool present = false;
        // Cells that GetFog does not answer for are skipped, so the set may hold more than the fog
        // covers.
        if (!fog.GetFog(present, cell)) continue;
        // With a set to fill, cells already in the wanted state are left out, so it receives only
        // real changes. Without one, cells are written unconditionally.
        if (changed) {
            if (present == fogged) continue;
            changed->insert(cell);
        }
        fog.SetFogCell(fogged, cell);
    }
}

void RevealAroundFortification(const INorvastObjectMap* map, CNorvastMapFog& fog,
                               const CNorvastID& fortification) {
    const CFortification* object = GetFortification(map, fortification);
    if (!object) return;
    MapPointSet cells;
    AddRevealSquare(cells, CKyRect::FromPosSize(object->GetPosition(), object->GetSize()),
                    object->GetScoutRange(map), fog.GetSide());
    ApplyCellsToFog(false, fog, cells);
}

void RevealAroundStack(const INorvastObjectMap* map, CNorvastMapFog& fog, const CNorvastID& stack,
                       const CKyPoint& position, MapPointSet* changed) {
    const CNorStack* object = GetStack(map, stack);
    // A stack that is inside something reveals nothing of its own.
    if (!object || object->IsInside()) return;
    // The position (-1, -1) stands for the stack's own place; another value reveals around a cell
    // where it need not stand.
    const CKyPoint at = position == CKyPoint(-1, -1) ? object->GetPosition() : position;
    MapPointSet cells;
    AddRevealSquare(cells, CKyRect::FromPosSize(at, object->GetSize()), FogRevealLeaderScout(map, *object),
                    fog.GetSide());
    ApplyCellsToFog(false, fog, cells, changed);
}

bool RefreshPlayerFog(INorvastObjectMap* map, const CNorvastID& player) {
    return RunAsOneChange(map, [&] {
        CNorvastMapFog* fog = GetPlayerFogForChange(map, player);
        if (!fog) return true;
        const CKyRect whole(0, 0, fog->GetSide(), fog->GetSide());
        if (IsNeutralPlayer(player, map)) {
            fog->SetFog(false, whole);
            return true;
        }
        // The whole map is fogged before the owned objects reveal their surroundings; the other
        // order would wipe out what they see.
        fog->SetFog(true, whole);
        FogRevealOwnedObjects(map, *fog, player);
        return true;
    });
}

bool SetAreaFog(INorvastObjectMap* map, const CNorvastID& player, bool fogged, const CKyRect& rect,
                int32_t radius) {
    return RunAsOneChange(map, [&] {
        if (IsNeutralPlayer(player, map)) return true;
        CNorvastMapFog* fog = GetPlayerFogForChange(map, player);
        if (!fog) return true;
        MapPointSet cells;
        AddRevealSquare(cells, rect, radius, fog->GetSide());
        ApplyCellsToFog(fogged, *fog, cells);
        // Fogging an area may cover cells that the player's own objects still see, so their
        // surroundings are revealed again afterwards. Lifting fog needs no such step.
        if (fogged) FogRevealOwnedObjects(map, *fog, player);
        return true;
    });
}

bool RevealAroundStackOf(INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& position,
                         MapPointSet* changed) {
    return RunAsOneChange(map, [&] {
        const CNorStack* object = GetStack(map, stack);
        // The fog changed is that of the stack's owner. A neutral owner's fog is left alone, and
        // so is `changed`.
        if (!object || IsNeutralPlayer(object->GetOwner(), map)) return true;
        CNorvastMapFog* fog = GetPlayerFogForChange(map, object->GetOwner());
        if (fog) RevealAroundStack(map, *fog, stack, position, changed);
        return true;
    });
}

bool RevealAroundFortificationOf(INorvastObjectMap* map, const CNorvastID& fortification) {
    return RunAsOneChange(map, [&] {
        const CFortification* object = GetFortification(map, fortification);
        if (!object || IsNeutralPlayer(object->GetOwner(), map)) return true;
        CNorvastMapFog* fog = GetPlayerFogForChange(map, object->GetOwner());
        if (fog) RevealAroundFortification(map, *fog, fortification);
        return true;
    });
}
