/*
 * Defines the named drawing layers of the iso map and gives them their numbers from a database
 * table. A layer's value is 0 until its record is read, and both the duplicate test and the final
 * completeness check rest on that. LoadIsoLayers reads the records one by one, finding the layer
 * by name through the registry, and then makes sure that no registered layer was left out. The
 * values and the set of used numbers are global state, so ResetIsoLayers has to run before the
 * table is loaded a second time.
 */
#include "IsoEngine/CIsoLayer.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyBase/KyStrUtil.h"
#include "KyBase/b_s.h"
#include "KyDbf/CDBTable.h"

#include <cstring>
#include <set>

CIsoLayer::CIsoLayer(const char* name) : m_name(name) {}

namespace IsoLayers {
// The object's identifier doubles as its name, so it must match the table's ID text in upper case.
// A new layer also needs an entry in IsoLayerRegistry; without it the layer cannot be found by
// name, and CheckIsoLayers would not report it as missing.
#define KY_ISO_LAYER(name) CIsoLayer name(#name);
KY_ISO_LAYER(FOG)
KY_ISO_LAYER(FOG_BORDER)
KY_ISO_LAYER(TREES)
KY_ISO_LAYER(MOUNTAINS)
KY_ISO_LAYER(ROADS)
KY_ISO_LAYER(CAPITALS)
KY_ISO_LAYER(VILLAGES)
KY_ISO_LAYER(RIOTS)
KY_ISO_LAYER(FLAGS)
KY_ISO_LAYER(SHIELDS)
KY_ISO_LAYER(STACKS)
KY_ISO_LAYER(STACKS_SHADOW)
KY_ISO_LAYER(LANDMARKS)
KY_ISO_LAYER(LMARK_GROUND)
KY_ISO_LAYER(SITES)
KY_ISO_LAYER(BAGS)
KY_ISO_LAYER(TOMBS)
KY_ISO_LAYER(RUINS)
KY_ISO_LAYER(RODS)
KY_ISO_LAYER(CRYSTALS)
KY_ISO_LAYER(LOCATIONS)
KY_ISO_LAYER(LOCATIONS_TOP)
KY_ISO_LAYER(STACK_DEATH)
KY_ISO_LAYER(STACK_CREATE)
KY_ISO_LAYER(STACK_OWNER)
KY_ISO_LAYER(SPELLS_GROUND1)
KY_ISO_LAYER(SPELLS_GROUND2)
KY_ISO_LAYER(SPELLS_UNDER1)
KY_ISO_LAYER(SPELLS_UNDER2)
KY_ISO_LAYER(SPELLS_FRONT1)
KY_ISO_LAYER(SPELLS_FRONT2)
KY_ISO_LAYER(SPELLS_OVER1)
KY_ISO_LAYER(SPELLS_OVER2)
KY_ISO_LAYER(SPELLS_TOP1)
KY_ISO_LAYER(SPELLS_TOP2)
KY_ISO_LAYER(MOUNTAIN_REMOVE)
KY_ISO_LAYER(SYM_LOCATION_SEL)
KY_ISO_LAYER(SYM_STACK_SEL)
KY_ISO_LAYER(SYM_STACK_BATTLE)
KY_ISO_LAYER(SYM_MOVE_PATH)
KY_ISO_LAYER(SYM_OBJECTIVE)
KY_ISO_LAYER(SYM_SHADOW)
KY_ISO_LAYER(SYM_INVISIBLE)
KY_ISO_LAYER(SYM_STACK_HIGHLITE)
KY_ISO_LAYER(SYM_SPELL_AREA)
KY_ISO_LAYER(SYM_SPELL_FOG)
KY_ISO_LAYER(GRID)
KY_ISO_LAYER(SMOOTH_SCROLLING)
KY_ISO_LAYER(TILE_HIGHLIGHT)
KY_ISO_LAYER(CLOUD_IMAGE)
KY_ISO_LAYER(CLOUD_SHADOW)
KY_ISO_LAYER(BANNERS)
#undef KY_ISO_LAYER
} // namespace IsoLayers

bool IsoLayerNameLess::operator()(const char* a, const char* b) const {
    // Compares the text. The default order of a map would compare pointer addresses, and a name
    // read into a local buffer would not match any key.
    return std::strcmp(a, b) < 0;
}

const std::map<const char*, CIsoLayer*, IsoLayerNameLess>& IsoLayerRegistry() {
    using namespace IsoLayers;
    // Built once, on the first call. The keys are the layers' own name pointers, not copies, which
    // works because the layers are globals. A call from a static initializer in another source
    // file could come before the layers are constructed.
    static const std::map<const char*, CIsoLayer*, IsoLayerNameLess> registry = [] {
        std::map<const char*, CIsoLayer*, IsoLayerNameLess> out;
        for (CIsoLayer* layer : {&FOG,
                                 &FOG_BORDER,
                                 &TREES,
                                 &MOUNTAINS,
                                 &ROADS,
                                 &CAPITALS,
                                 &VILLAGES,
                                 &RIOTS,
                                 &FLAGS,
                                 &SHIELDS,
                                 &STACKS,
                                 &STACKS_SHADOW,
                                 &LANDMARKS,
                                 &LMARK_GROUND,
                                 &SITES,
                                 &BAGS,
                                 &TOMBS,
                                 &RUINS,
                                 &RODS,
                                 &CRYSTALS,
                                 &LOCATIONS,
                                 &LOCATIONS_TOP,
                                 &STACK_DEATH,
                                 &STACK_CREATE,
                                 &STACK_OWNER,
                                 &SPELLS_GROUND1,
                                 &SPELLS_GROUND2,
                                 &SPELLS_UNDER1,
                                 &SPELLS_UNDER2,
                                 &SPELLS_FRONT1,
                                 &SPELLS_FRONT2,
                                 &SPELLS_OVER1,
                                 &SPELLS_OVER2,
                                 &SPELLS_TOP1,
                                 &SPELLS_TOP2,
                                 &MOUNTAIN_REMOVE,
                                 &SYM_LOCATION_SEL,
                                 &SYM_STACK_SEL,
                                 &SYM_STACK_BATTLE,
                                 &SYM_MOVE_PATH,
                                 &SYM_OBJECTIVE,
                                 &SYM_SHADOW,
                                 &SYM_INVISIBLE,
                                 &SYM_STACK_HIGHLITE,
                                 &SYM_SPELL_AREA,
                                 &SYM_SPELL_FOG,
                                 &GRID,
                                 &SMOOTH_SCROLLING,
                                 &TILE_HIGHLIGHT,
                                 &CLOUD_IMAGE,
                                 &CLOUD_SHADOW,
                                 &BANNERS})
            out.emplace(layer->GetName(), layer);
        return out;
    }();
    return registry;
}

CIsoLayer* FindIsoLayer(const char* name) {
    if (!name) return nullptr;
    // Works on an upper-case copy, so "Trees" finds TREES and the caller's text stays as it was.
    b_s upper(name);
    StrUpper(upper);
    auto it = IsoLayerRegistry().find(upper.c_str());
    return it != IsoLayerRegistry().end() ? it->second : nullptr;
}

namespace {

// The numbers the table gave this run.
std::set<int32_t>& IsoLayerUsedNumbers() {
    // Shared by all records of a load, so that two layers cannot take the same number.
    static std::set<int32_t> used;
    return used;
}

} // namespace

// Validates a whole record before the layer's value is set, so a rejected record leaves its layer
// without a new value. The code relies on the throw helpers not returning: after an unknown name,
// the next line would use a null layer.
void ReadIsoLayerRecord(CDBTable& table) {
    char text[256] = {};
    if (!table.ReadString("ID", text)) ThrowDbFieldReadError("ID", table);
    CIsoLayer* layer = FindIsoLayer(text);
    if (!layer) ThrowDbFormatted("LIsoLayer: Error unknown layer '%s', Table '%s'", text, table.GetName());
    // A nonzero value means an earlier record has already set this layer.
    if (layer->GetValue() != 0)
        ThrowDbFormatted("LIsoLayer: Error duplicate layer '%s', Table '%s'", text, table.GetName());
    // Zero is refused along with negative numbers, because it would give the layer the value 0,
    // which reads as not loaded.
    int32_t number = 0;
    if (!table.ReadInt("NUM", number)) ThrowDbFieldReadError("NUM", table);
    // Numbers above the limit would overflow the engine's image key and collide there.
    if (number <= 0 || number > kIsoLayerMaxNumber)
        ThrowDbFormatted("LIsoLayer: Error invalid layer '%d', Table '%s'", number, table.GetName());
    if (!IsoLayerUsedNumbers().insert(number).second)
        ThrowDbFormatted("LIsoLayer: Error duplicate layer '%d', Table '%s'", number, table.GetName());
    // Stored values are even and distinct: number 7 becomes 14 and number 8 becomes 16.
    layer->SetValue(2 * number);
}

// Gathers the names of all layers still at 0 before throwing, so a single error lists everything
// the table lacks. The names come in the registry's strcmp order.
void CheckIsoLayers() {
    b_s missing;
    for (const auto& [name, layer] : IsoLayerRegistry()) {
        if (layer->GetValue() != 0) continue;
        missing += "LIsoLayer: Missing '";
        missing += name;
        missing += "'\n";
    }
    if (!missing.empty()) ThrowGenericException(missing.c_str());
}

void LoadIsoLayers(const char* folder, IDBenvironment* env) {
    CDBTable table = OpenGlobalDbTable(env, folder, "IIsoLay.dbf", nullptr);
    for (; !table.Eof(); table.Next())
        ReadIsoLayerRecord(table);
    // Runs after the last record, since until then a layer at 0 may simply not have been reached.
    // An empty table therefore fails here, with every registered layer listed.
    CheckIsoLayers();
}

// Clears both halves of the state together. With only the values cleared, the next load would fail
// on a duplicate number; with only the numbers cleared, it would fail on a duplicate layer.
void ResetIsoLayers() {
    for (const auto& entry : IsoLayerRegistry())
        entry.second->SetValue(0);
    IsoLayerUsedNumbers().clear();
}
