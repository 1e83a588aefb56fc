/*
 * Holds the buildings of each race in a list of its own, which Add extends and Find and
 * GetBuildings read. RaceIndex chooses the list, and its -1 makes these three answer null or
 * empty. Buildings own their layers, and callers get plain pointers that the store keeps alive.
 */
#include "CityLib/CCityData.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "KyBase/KyStrUtil.h"

#include <algorithm>

void CCityLayer::SetName(const char* name) {
    StrCopyN(m_name, name, kNameSize);
}

bool CCityBuilding::AddLayer(CCityLayer* layer) {
    m_layers.emplace_back(layer);
    return true;
}

void CCityBuilding::GetLayers(std::vector<CCityLayer*>& out) const {
    out.clear();
    for (const auto& layer : m_layers)
        out.push_back(layer.get());
}

refcount_ptr<CCityData> CCityData::GetRef() {
    // Released with the other statics at program exit.
    static refcount_ptr<CCityData> store(new CCityData);
    return store;
}

int CCityData::RaceIndex(const LRaceCategory& race) {
    if (race == LRaceCategory::L_HUMAN) return 0;
    if (race == LRaceCategory::L_HERETIC) return 1;
    if (race == LRaceCategory::L_DWARF) return 2;
    if (race == LRaceCategory::L_UNDEAD) return 3;
    return -1;
}

CCityBuilding* CCityData::Add(const LRaceCategory& race, const CNorvastID& id) {
    const int index = RaceIndex(race);
    if (index < 0) return nullptr;
    m_lists[index].push_back(std::make_unique<CCityBuilding>(id));
    // The list holds pointers to separately allocated buildings, so this address stays valid when
    // later additions make the list grow.
    return m_lists[index].back().get();
}

CCityBuilding* CCityData::Find(const LRaceCategory& race, const CNorvastID& id) const {
    const int index = RaceIndex(race);
    if (index < 0) return nullptr;
    for (const auto& building : m_lists[index])
        if (building->GetId() == id) return building.get();
    return nullptr;
}

void CCityData::GetBuildings(const LRaceCategory& race, std::vector<CCityBuilding*>& out) const {
    out.clear();
    const int index = RaceIndex(race);
    if (index < 0) return;
    for (const auto& building : m_lists[index])
        out.push_back(building.get());
}

// Pools the ids of all lists, sorts both sides and compares them, so order and race do not matter
// but number does: stored A, A, B differs from types A, B. Without game data the type list is
// empty, and only a store without real ids passes.
bool CCityData::Validate() const {
    std::vector<uint32_t> stored;
    for (const List& list : m_lists)
        for (const auto& building : list)
            if (!building->GetId().IsEmpty()) stored.push_back(building->GetId().GetRaw());
    std::vector<uint32_t> types;
    const CGlobalData* data = GlobalDataGet();
    if (const CGlobalObjectTable* table = data ? data->GetBuildings() : nullptr)
        for (auto it = table->Begin(); it != table->End(); ++it)
            types.push_back(it->first.GetRaw());
    std::sort(stored.begin(), stored.end());
    std::sort(types.begin(), types.end());
    return stored == types;
}

// Pointers handed out earlier by Add, Find, GetBuildings or GetLayers dangle after this.
void CCityData::Clear() {
    for (List& list : m_lists)
        list.clear();
}
