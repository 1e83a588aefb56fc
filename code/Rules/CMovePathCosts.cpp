/*
 * Keeps two path finders for one stack, one without bitmaps and one with all bits set, and picks
 * between their answers cell by cell, so that further searches need no new finders. Use decides
 * whether the pair still holds and must run before GetMoveCost and GetStacks, which answer 0 and
 * an empty list until then. The list of stacks shares that lifetime: Use and Forget empty it, and
 * the next GetStacks gathers it again.
 */
#include "Rules/CMovePathCosts.h"

#include "Rules/StackRules.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <array>
#include <utility>
#include <vector>

namespace {

// Every cell allowed.
const std::array<uint8_t, CNorPathFinder::kBitmapBytes>& EveryCellAllowed() {
    // Built on the first call and kept for the program's run, so the pointer that m_allowed is
    // built with stays valid.
    static const std::array<uint8_t, CNorPathFinder::kBitmapBytes> bitmap = [] {
        std::array<uint8_t, CNorPathFinder::kBitmapBytes> all{};
        all.fill(0xFF);
        return all;
    }();
    return bitmap;
}

} // namespace

CMovePathCosts::CMovePathCosts() = default;

CMovePathCosts::~CMovePathCosts() = default;

// m_unfitGroundImpassable may keep its old value: the test in Use starts with m_plain, and a null
// one forces a rebuild.
void CMovePathCosts::Forget() {
    m_plain.reset();
    m_allowed.reset();
    m_map = nullptr;
    m_changes = 0;
    m_stack = CNorvastID();
    m_stacksKnown = false;
    m_stacks.clear();
}

void CMovePathCosts::Use(const INorvastObjectMap* map, const CNorvastID& stack, bool unfitGroundImpassable) {
    const int64_t changes = map ? map->GetChangeCount() : 0;
    if (m_plain && map == m_map && changes == m_changes && stack == m_stack &&
        unfitGroundImpassable == m_unfitGroundImpassable)
        return;
    m_map = map;
    m_changes = changes;
    m_stack = stack;
    m_unfitGroundImpassable = unfitGroundImpassable;
    m_stacksKnown = false;
    m_stacks.clear();
    m_plain = std::make_unique<CNorPathFinder>(map, stack, nullptr, nullptr, unfitGroundImpassable);
    m_allowed = std::make_unique<CNorPathFinder>(map, stack, nullptr, EveryCellAllowed().data(),
                                                 unfitGroundImpassable);
}

int32_t CMovePathCosts::GetMoveCost(const CKyPoint& cell, const uint8_t* blockedCells,
                                    const uint8_t* allowedCells) {
    // The blocked test comes first, so a cell set in both bitmaps costs 0.
    if (!m_plain || CNorPathFinder::IsCellInBitmap(blockedCells, cell)) return 0;
    return CNorPathFinder::IsCellInBitmap(allowedCells, cell) ? m_allowed->GetMoveCost(cell)
                                                              : m_plain->GetMoveCost(cell);
}

// The reference is to the member itself: a Use that rebuilds, or a Forget, empties the list under
// a caller still walking it.
const std::vector<CMovePathCosts::StackFacts>& CMovePathCosts::GetStacks() {
    if (m_stacksKnown || !m_map) return m_stacks;
    // Set before the mover is looked up, so an id that names no stack gives an empty list until
    // the next rebuild.
    m_stacksKnown = true;
    const CNorStack* mover = GetStack(m_map, m_stack);
    if (!mover) return m_stacks;
    const CAttackableStackTest attackable(m_map, m_stack);
    // The alliance of each owner met with the mover's, looked up once (a map has few players).
    std::vector<std::pair<CNorvastID, bool>> alliances;
    const auto allied = [&](const CNorvastID& owner) {
        for (const auto& [player, known] : alliances)
            if (player == owner) return known;
        alliances.emplace_back(owner, ArePlayersAllied(m_map, owner, mover->GetOwner()));
        return alliances.back().second;
    };
    for (iterator_omap walk(m_map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const CNorvastID& id = *walk.GetId();
        const CNorStack* other = GetStack(m_map, id);
        if (!other) continue;
        StackFacts facts;
        facts.id = id;
        facts.cell = other->GetPosition();
        facts.attackable = attackable(id, other, true, false, false);
        facts.invisible = other->IsInvisible();
        facts.inside = other->IsInside();
        if (facts.inside) facts.fortification = other->GetInside();
        facts.allied = allied(other->GetOwner());
        m_stacks.push_back(facts);
    }
    return m_stacks;
}
