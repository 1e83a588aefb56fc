#include "ScenLib/ScenTableSchema.h"

#include "PlatformBase/KyPath.h"
#include "PlatformDbf/KyDbfTable.h"
#include "ScenLib/ScenStreamNames.h"

#include <string>
#include <strings.h>
#include <vector>

namespace {

using K = EScenColumnKind;

constexpr const char kSchemaNoScen[] = "NO_SCEN";

constexpr ScenTableColumn kObjectMapColumns[] = {{"WHAT", K::kString}, {"OBJ_ID", K::kId}};

constexpr ScenTableColumn kCountColumns[] = {{"ID", K::kId}, {"COUNT", K::kInt}, {"TYPE", K::kString}};

constexpr ScenTableColumn kTextColumns[] = {
    {"ID_OBJECT", K::kId}, {"ID_STRING", K::kString}, {"TEXT", K::kString}, {"SEQ_NUM", K::kInt}};

constexpr ScenTableColumn kInfoColumns[] = {{"INFO_ID", K::kId},
                                            {"CAMPAIGN", K::kId},
                                            {"SOURCE_M", K::kFlag},
                                            {"QTY_CITIES", K::kInt},
                                            {"NAME", K::kString},
                                            {"DESC", K::kString},
                                            {"BRIEFING", K::kString},
                                            {"DEBUNKW", K::kString},
                                            {"DEBUNKW2", K::kString},
                                            {"DEBUNKW3", K::kString},
                                            {"DEBUNKW4", K::kString},
                                            {"DEBUNKW5", K::kString},
                                            {"DEBUNKL", K::kString},
                                            {"BRIEFLONG1", K::kString},
                                            {"BRIEFLONG2", K::kString},
                                            {"BRIEFLONG3", K::kString},
                                            {"BRIEFLONG4", K::kString},
                                            {"BRIEFLONG5", K::kString},
                                            {"O", K::kFlag},
                                            {"CUR_TURN", K::kInt},
                                            {"MAX_UNIT", K::kInt},
                                            {"MAX_SPELL", K::kInt},
                                            {"MAX_LEADER", K::kInt},
                                            {"MAX_CITY", K::kInt},
                                            {"MAP_SIZE", K::kInt},
                                            {"DIFFSCEN", K::kInt},
                                            {"DIFFGAME", K::kInt},
                                            {"CREATOR", K::kString},
                                            {"PLAYER_1", K::kInt},
                                            {"PLAYER_2", K::kInt},
                                            {"PLAYER_3", K::kInt},
                                            {"PLAYER_4", K::kInt},
                                            {"PLAYER_5", K::kInt},
                                            {"PLAYER_6", K::kInt},
                                            {"PLAYER_7", K::kInt},
                                            {"PLAYER_8", K::kInt},
                                            {"PLAYER_9", K::kInt},
                                            {"PLAYER_10", K::kInt},
                                            {"PLAYER_11", K::kInt},
                                            {"PLAYER_12", K::kInt},
                                            {"PLAYER_13", K::kInt},
                                            {"SUGG_LVL", K::kInt},
                                            {"MAP_SEED", K::kInt}};

constexpr ScenTableColumn kMapBlockColumns[] = {{"BLOCKID", K::kId}, {"BLOCKDATA", K::kBinary}};

constexpr ScenTableColumn kFogColumns[] = {{"FOG_ID", K::kId}, {"POS_Y", K::kInt}, {"FOG", K::kBinary}};

constexpr ScenTableColumn kMountainColumns[] = {
    {"ID_MOUNT", K::kInt}, {"SIZE_X", K::kInt}, {"SIZE_Y", K::kInt}, {"POS_X", K::kInt},
    {"POS_Y", K::kInt},    {"IMAGE", K::kInt},  {"RACE", K::kInt}};

// The name and description are texts.
constexpr ScenTableColumn kPlayerColumns[] = {
    {"PLAYER_ID", K::kId}, {"LORD_ID", K::kId},    {"RACE_ID", K::kId},        {"FOG_ID", K::kId},
    {"KNOWN_ID", K::kId},  {"BUILDS_ID", K::kId},  {"FACE", K::kInt},          {"QTY_BREAKS", K::kInt},
    {"BANK", K::kAmount},  {"IS_HUMAN", K::kFlag}, {"SPELL_BANK", K::kAmount}, {"ATTITUDE", K::kInt},
    {"RESEAR_T", K::kInt}, {"CONSTR_T", K::kInt},  {"SPY_1", K::kId},          {"SPY_2", K::kId},
    {"SPY_3", K::kId},     {"CAPT_BY", K::kId}};

constexpr ScenTableColumn kBuildingsColumns[] = {{"BLIST_ID", K::kId}, {"BUILD_ID", K::kId}};

constexpr ScenTableColumn kKnownSpellsColumns[] = {{"KSPELLS_ID", K::kId}, {"SPELL_ID", K::kId}};

// The name is a text; the file-only "NUMBER" has no column.
constexpr ScenTableColumn kSubRaceColumns[] = {
    {"SUBRACE_ID", K::kId}, {"SUBRACE", K::kInt}, {"PLAYER_ID", K::kId}, {"BANNER", K::kInt}};

constexpr ScenTableColumn kDiplomacyColumns[] = {
    {"RACE_1", K::kInt}, {"RACE_2", K::kInt}, {"RELATION", K::kInt}};

constexpr ScenTableColumn kMapElementColumns[] = {
    {"POS_X", K::kInt}, {"POS_Y", K::kInt}, {"ELEMENT", K::kId}};

// The name is a text.
constexpr ScenTableColumn kUnitColumns[] = {
    {"UNIT_ID", K::kId},    {"TYPE", K::kId},        {"LEVEL", K::kInt},     {"CREATION", K::kInt},
    {"TRANSF", K::kFlag},   {"ORIGTYPEID", K::kId},  {"KEEP_HP", K::kFlag},  {"ORIG_XP", K::kInt},
    {"HP_BEFORE", K::kInt}, {"HP_BEF_MAX", K::kInt}, {"DYNLEVEL", K::kFlag}, {"HP", K::kInt},
    {"XP", K::kInt}};

constexpr ScenTableColumn kUnitModifierColumns[] = {{"UNIT_ID", K::kId}, {"MODIF_ID", K::kId}};

constexpr ScenTableColumn kUnitGroupColumns[] = {
    {"GROUP_ID", K::kId}, {"UNIT_0", K::kId}, {"UNIT_1", K::kId}, {"UNIT_2", K::kId}, {"UNIT_3", K::kId},
    {"UNIT_4", K::kId},   {"UNIT_5", K::kId}, {"POS_0", K::kInt}, {"POS_1", K::kInt}, {"POS_2", K::kInt},
    {"POS_3", K::kInt},   {"POS_4", K::kInt}, {"POS_5", K::kInt}};

constexpr ScenTableColumn kStackColumns[] = {
    {"STACK_ID", K::kId},    {"SRCTMPL_ID", K::kId}, {"LEADER_ID", K::kId},   {"LEADR_ALIV", K::kFlag},
    {"POS_X", K::kInt},      {"POS_Y", K::kInt},     {"MORALE", K::kInt},     {"MOVE", K::kInt},
    {"FACING", K::kInt},     {"BANNER", K::kId},     {"TOME", K::kId},        {"BATTLE1", K::kId},
    {"BATTLE2", K::kId},     {"ARTIFACT1", K::kId},  {"ARTIFACT2", K::kId},   {"BOOTS", K::kId},
    {"OWNER", K::kId},       {"INSIDE", K::kId},     {"SUBRACE", K::kId},     {"INVISIBLE", K::kFlag},
    {"AI_IGNORE", K::kFlag}, {"UPGCOUNT", K::kInt},  {"ORDER", K::kInt},      {"ORDER_TARG", K::kId},
    {"AIORDER", K::kInt},    {"AIORDERTAR", K::kId}, {"AIPRIORITY", K::kInt}, {"CREAT_LVL", K::kInt},
    {"NBBATTLE", K::kInt}};

// The name and description are texts; a capital leaves the town's columns blank.
constexpr ScenTableColumn kFortColumns[] = {
    {"CITY_ID", K::kId},  {"OWNER", K::kId},    {"SUBRACE", K::kId},     {"STACK", K::kId},
    {"POS_X", K::kInt},   {"POS_Y", K::kInt},   {"AIPRIORITY", K::kInt}, {"PROTECT_B", K::kId},
    {"REGEN_B", K::kInt}, {"MORALE", K::kInt},  {"GROWTH_T", K::kInt},   {"SIZE", K::kInt},
    {"P_O_UN", K::kFlag}, {"P_O_HE", K::kFlag}, {"P_O_HU", K::kFlag},    {"P_O_DW", K::kFlag},
    {"RIOT_T", K::kInt}};

constexpr ScenTableColumn kItemColumns[] = {{"ITEM_ID", K::kId}, {"ITEM_TYPE", K::kId}};

constexpr ScenTableColumn kInventoryColumns[] = {{"INV_ID", K::kId}, {"ITEM_ID", K::kId}};

constexpr ScenTableColumn kTalismanChargeColumns[] = {{"ID_TALIS", K::kId}, {"CHARGES", K::kInt}};

constexpr ScenTableColumn kSpellEffectColumns[] = {
    {"UNIT_ID", K::kId}, {"ORIGIN_ID", K::kId}, {"CASTER_ID", K::kId}, {"TURN_STOP", K::kInt}};

constexpr ScenTableColumn kBagColumns[] = {
    {"BAG_ID", K::kId}, {"POS_X", K::kInt}, {"POS_Y", K::kInt}, {"IMAGE", K::kInt}, {"AIPRIORITY", K::kInt}};

// The name is a text.
constexpr ScenTableColumn kLocationColumns[] = {
    {"LOC_ID", K::kId}, {"POS_X", K::kInt}, {"POS_Y", K::kInt}, {"RADIUS", K::kInt}};

constexpr ScenTableColumn kTombColumns[] = {
    {"TOMB_ID", K::kId}, {"POS_X", K::kInt}, {"POS_Y", K::kInt}, {"QTY_EP", K::kInt}};

// The stack's name is a text.
constexpr ScenTableColumn kTombEntryColumns[] = {
    {"TOMB_ID", K::kId}, {"STACK_OWNR", K::kId}, {"KILLER", K::kId}, {"TURN", K::kInt}};

constexpr ScenTableColumn kCrystalColumns[] = {{"CRYSTAL_ID", K::kId},
                                               {"RESOURCE", K::kInt},
                                               {"POS_X", K::kInt},
                                               {"POS_Y", K::kInt},
                                               {"AIPRIORITY", K::kInt}};

constexpr ScenTableColumn kRoadColumns[] = {
    {"ROAD_ID", K::kId}, {"INDEX", K::kInt}, {"VAR", K::kInt}, {"POS_X", K::kInt}, {"POS_Y", K::kInt}};

constexpr ScenTableColumn kLandmarkColumns[] = {
    {"LMARK_ID", K::kId}, {"TYPE", K::kId}, {"POS_X", K::kInt}, {"POS_Y", K::kInt}};

constexpr ScenTableColumn kRodColumns[] = {
    {"ROD_ID", K::kId}, {"OWNER", K::kId}, {"POS_X", K::kInt}, {"POS_Y", K::kInt}};

// The title and the description are texts.
constexpr ScenTableColumn kRuinColumns[] = {{"RUIN_ID", K::kId}, {"IMAGE", K::kInt},     {"POS_X", K::kInt},
                                            {"POS_Y", K::kInt},  {"CASH", K::kAmount},   {"ITEM", K::kId},
                                            {"LOOTER", K::kId},  {"AIPRIORITY", K::kInt}};

constexpr ScenTableColumn kRuinVisitorColumns[] = {{"RUIN_ID", K::kId}, {"VISITER", K::kId}};

// The title and the description are texts; the kinds' own columns follow the shared ones.
constexpr ScenTableColumn kSiteColumns[] = {
    {"SITE_ID", K::kId},      {"IMG_ISO", K::kInt},     {"IMG_INTF", K::kString}, {"POS_X", K::kInt},
    {"POS_Y", K::kInt},       {"VISITER", K::kId},      {"AIPRIORITY", K::kInt},  {"BUY_ARMOR", K::kFlag},
    {"BUY_JEWEL", K::kFlag},  {"BUY_WEAPON", K::kFlag}, {"BUY_BANNER", K::kFlag}, {"BUY_POTION", K::kFlag},
    {"BUY_SCROLL", K::kFlag}, {"BUY_WAND", K::kFlag},   {"BUY_VALUE", K::kFlag},  {"QTY_ITEM", K::kInt},
    {"MISSION", K::kFlag},    {"QTY_UNIT", K::kInt},    {"QTY_SPELL", K::kInt}};

constexpr ScenTableColumn kSiteVisitorColumns[] = {{"SITE_ID", K::kId}, {"VISITER", K::kId}};

constexpr ScenTableColumn kMerchantColumns[] = {
    {"SITE_ID", K::kId}, {"ITEM_ID", K::kId}, {"ITEM_COUNT", K::kInt}};

constexpr ScenTableColumn kMercenaryColumns[] = {
    {"SITE_ID", K::kId}, {"UNIT_ID", K::kId}, {"UNIT_LEVEL", K::kInt}, {"UNIT_UNIQ", K::kFlag}};

constexpr ScenTableColumn kMageColumns[] = {{"SITE_ID", K::kId}, {"SPELL_ID", K::kId}};

// The name is a text.
constexpr ScenTableColumn kStackTemplateColumns[] = {
    {"ID", K::kId},          {"OWNER", K::kId},        {"LEADER", K::kId},      {"LEADER_LVL", K::kInt},
    {"ORDER_TARG", K::kId},  {"SUBRACE", K::kId},      {"ORDER", K::kInt},      {"UNIT_0", K::kId},
    {"UNIT_0_LVL", K::kInt}, {"UNIT_1", K::kId},       {"UNIT_1_LVL", K::kInt}, {"UNIT_2", K::kId},
    {"UNIT_2_LVL", K::kInt}, {"UNIT_3", K::kId},       {"UNIT_3_LVL", K::kInt}, {"UNIT_4", K::kId},
    {"UNIT_4_LVL", K::kInt}, {"UNIT_5", K::kId},       {"UNIT_5_LVL", K::kInt}, {"POS_0", K::kInt},
    {"POS_1", K::kInt},      {"POS_2", K::kInt},       {"POS_3", K::kInt},      {"POS_4", K::kInt},
    {"POS_5", K::kInt},      {"USE_FACING", K::kFlag}, {"FACING", K::kInt}};

constexpr ScenTableColumn kStackTemplateModifierColumns[] = {
    {"TEMPLAT_ID", K::kId}, {"UNIT_POS", K::kInt}, {"MODIF_ID", K::kId}};

constexpr ScenTableColumn kStackDestroyedColumns[] = {
    {"ID_STACK", K::kId}, {"ID_KILLER", K::kId}, {"SRCTMPL_ID", K::kId}};

constexpr ScenTableColumn kCastColumns[] = {
    {"PLAYER_ID", K::kId}, {"ORIGIN", K::kId}, {"TURN_STOP", K::kInt}};

// An event; its name is a text.
constexpr ScenTableColumn kEventColumns[] = {
    {"ID", K::kId},           {"HUMAN", K::kFlag},      {"DWARF", K::kFlag},      {"UNDEAD", K::kFlag},
    {"HERETIC", K::kFlag},    {"NEUTRAL", K::kFlag},    {"VERHUMAN", K::kFlag},   {"VERDWARF", K::kFlag},
    {"VERUNDEAD", K::kFlag},  {"VERHERETIC", K::kFlag}, {"VERNEUTRAL", K::kFlag}, {"ENABLED", K::kFlag},
    {"OCCUR_ONCE", K::kFlag}, {"CHANCE", K::kInt},      {"ORDER", K::kInt},       {"COND_QTY", K::kInt},
    {"EFFECT_QTY", K::kInt}};

constexpr ScenTableColumn kEventConditionColumns[] = {
    {"ID", K::kId},         {"CATEGORY", K::kInt},  {"FREQUENCY", K::kInt}, {"ID_LOC", K::kId},
    {"ID_CITY", K::kId},    {"ID_STACK", K::kId},   {"TYPE_ITEM", K::kId},  {"ID_PLAYER1", K::kId},
    {"ID_PLAYER2", K::kId}, {"DIPLOMACY", K::kInt}, {"ID_RUIN", K::kId},    {"PCT_LAND", K::kInt},
    {"ID_SITE", K::kId},    {"MISC_INT", K::kInt}};

// An event's effects, keyed by the event: the fields of every kind side by side. The objective's
// and the popup's texts are texts.
constexpr ScenTableColumn kEventEffectColumns[] = {
    {"ID", K::kId},         {"CATEGORY", K::kInt},   {"NUM", K::kInt},          {"WIN_SCEN", K::kFlag},
    {"ID_PLAYER1", K::kId}, {"ID_PLAYER2", K::kId},  {"ID_STKTEMP", K::kId},    {"ID_LOC", K::kId},
    {"TYPE_SPELL", K::kId}, {"ID_STACK", K::kId},    {"FIRST_ONLY", K::kFlag},  {"PLAY_ANIM", K::kFlag},
    {"ORDER_TARG", K::kId}, {"ORDER", K::kInt},      {"ID_EVENT", K::kId},      {"ENABLE", K::kFlag},
    {"GIVETO", K::kInt},    {"TYPE_ITEM", K::kId},   {"TRIG_ONLY", K::kFlag},   {"DIPLOMACY", K::kInt},
    {"ID_LMARK", K::kId},   {"MUSIC", K::kString},   {"SOUND", K::kString},     {"IMAGE", K::kString},
    {"IMAGE2", K::kString}, {"LEFT_SIDE", K::kFlag}, {"POPUP_SHOW", K::kString}};

constexpr ScenTableColumn kEventUnfogColumns[] = {{"EVENT_ID", K::kId}, {"PLAYER", K::kId}};

// One row per table.
constexpr ScenTableSchema kSchemas[] = {
    MakeScenTableSchema(scenstream::kObjectMap, kObjectMapColumns),
    MakeScenTableSchema(scenstream::kCountTable, kCountColumns),
    MakeScenTableSchema(scenstream::kTextTable, kTextColumns),
    MakeScenTableSchema(scenstream::kInfo, kInfoColumns),
    MakeScenTableSchema(scenstream::kMapBlock, kMapBlockColumns),
    MakeScenTableSchema(scenstream::kFog, kFogColumns),
    MakeScenTableSchema(scenstream::kMountains, kMountainColumns),
    MakeScenTableSchema(scenstream::kPlayer, kPlayerColumns),
    MakeScenTableSchema(scenstream::kBuildings, kBuildingsColumns),
    MakeScenTableSchema(scenstream::kKnownSpells, kKnownSpellsColumns),
    MakeScenTableSchema(scenstream::kSubRace, kSubRaceColumns),
    MakeScenTableSchema(scenstream::kDiplomacy, kDiplomacyColumns),
    MakeScenTableSchema(scenstream::kMapElements, kMapElementColumns),
    MakeScenTableSchema(scenstream::kUnit, kUnitColumns),
    MakeScenTableSchema(scenstream::kUnitModifiers, kUnitModifierColumns),
    MakeScenTableSchema(scenstream::kUnitGroup, kUnitGroupColumns),
    MakeScenTableSchema(scenstream::kStack, kStackColumns),
    MakeScenTableSchema(scenstream::kFort, kFortColumns),
    MakeScenTableSchema(scenstream::kItem, kItemColumns),
    MakeScenTableSchema(scenstream::kInventory, kInventoryColumns),
    MakeScenTableSchema(scenstream::kTalismanCharges, kTalismanChargeColumns),
    MakeScenTableSchema(scenstream::kSpellEffects, kSpellEffectColumns),
    MakeScenTableSchema(scenstream::kBag, kBagColumns),
    MakeScenTableSchema(scenstream::kLocation, kLocationColumns),
    MakeScenTableSchema(scenstream::kTomb, kTombColumns),
    MakeScenTableSchema(scenstream::kTombEntries, kTombEntryColumns),
    MakeScenTableSchema(scenstream::kCrystal, kCrystalColumns),
    MakeScenTableSchema(scenstream::kRoad, kRoadColumns),
    MakeScenTableSchema(scenstream::kLandmark, kLandmarkColumns),
    MakeScenTableSchema(scenstream::kRod, kRodColumns),
    MakeScenTableSchema(scenstream::kRuin, kRuinColumns),
    MakeScenTableSchema(scenstream::kRuinVisitors, kRuinVisitorColumns),
    MakeScenTableSchema(scenstream::kSite, kSiteColumns),
    MakeScenTableSchema(scenstream::kSiteVisitors, kSiteVisitorColumns),
    MakeScenTableSchema(scenstream::kMerchant, kMerchantColumns),
    MakeScenTableSchema(scenstream::kMercenaries, kMercenaryColumns),
    MakeScenTableSchema(scenstream::kMage, kMageColumns),
    MakeScenTableSchema(scenstream::kStackTemplate, kStackTemplateColumns),
    MakeScenTableSchema(scenstream::kStackTemplateModifiers, kStackTemplateModifierColumns),
    MakeScenTableSchema(scenstream::kStackDestroyed, kStackDestroyedColumns),
    MakeScenTableSchema(scenstream::kSpellCast, kCastColumns),
    MakeScenTableSchema(scenstream::kWandCast, kCastColumns),
    MakeScenTableSchema(scenstream::kEvent, kEventColumns),
    MakeScenTableSchema(scenstream::kEventConditions, kEventConditionColumns),
    MakeScenTableSchema(scenstream::kEventEffects, kEventEffectColumns),
    MakeScenTableSchema(scenstream::kEventUnfog, kEventUnfogColumns),
};

} // namespace

char ScenColumnType(EScenColumnKind kind) {
    switch (kind) {
    case K::kInt:
        return 'N';
    case K::kFlag:
        return 'L';
    default:
        return 'C';
    }
}

int ScenColumnWidth(EScenColumnKind kind) {
    switch (kind) {
    case K::kId:
        return 10;
    case K::kAmount:
        return 29;
    case K::kString:
        return 254;
    case K::kBinary:
        return 255;
    case K::kInt:
        return 11;
    case K::kFlag:
        return 1;
    }
    return 1;
}

const ScenTableSchema* GetScenTableSchemas(size_t& count) {
    count = sizeof kSchemas / sizeof kSchemas[0];
    return kSchemas;
}

const ScenTableSchema* FindScenTableSchema(const char* stream) {
    if (!stream) return nullptr;
    for (const ScenTableSchema& schema : kSchemas)
        if (strcasecmp(schema.stream, stream) == 0) return &schema;
    return nullptr;
}

bool CreateScenTable(const char* folder, const ScenTableSchema& schema, bool replace, b_s& error) {
    std::vector<ky::DbfField> fields;
    fields.push_back(ky::DbfField{kSchemaNoScen, ScenColumnType(EScenColumnKind::kId),
                                  ScenColumnWidth(EScenColumnKind::kId), 0, 0});
    for (size_t i = 0; i < schema.columnCount; ++i) {
        const ScenTableColumn& column = schema.columns[i];
        fields.push_back(
            ky::DbfField{column.name, ScenColumnType(column.kind), ScenColumnWidth(column.kind), 0, 0});
    }
    const std::string path = ky::JoinPath(folder ? folder : "", schema.stream);
    ky::DbfTable table;
    // The 6-bit columns take the width byte's whole range.
    if (!table.Create(path, fields, replace, true)) {
        error = (path + ": " + table.ErrorText() + " (" + table.ErrorDetail() + ")").c_str();
        return false;
    }
    if (!table.Close()) {
        error = (path + ": " + table.ErrorText()).c_str();
        return false;
    }
    return true;
}

bool CreateScenTables(const char* folder, bool replace, b_s& error) {
    for (const ScenTableSchema& schema : kSchemas)
        if (!CreateScenTable(folder, schema, replace, error)) return false;
    return true;
}
