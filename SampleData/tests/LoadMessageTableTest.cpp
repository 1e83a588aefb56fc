// The load messages of the scenario model, each with the named broken variant that raises it. The
// variants edit the sample scenario's file (SampleData/BrokenSave), its tables (BrokenTables) and
// its message form (BrokenMessage); every variant of the three folders is refused with its exact
// message and leaves the map empty, and the table below ties each message to the variant that
// shows it, so a message without a variant stands out.
#include "GlobalData/CGlobalData.h"
#include "SampleData/CSampleSaveVariant.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/CSampleVariant.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/ScenTableSchema.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using kytest::TestWorld;

// One load message: its template (%s any text, %w one word without blanks, %d a number, %+d a
// number with its sign), the variant that raises it, and that variant's exact message, as its file
// holds it (%FILE% and %SCENS% standing for the loaded file and the tables' folder). The template
// is one line of the message; the tables give each error after a line that names the scenario.
struct LoadMessageRow {
    // It is matched against single lines, never the whole text, and several rows may share one
    // template: "Error reading past end of file" serves three tables variants. Some templates are
    // wider than others. "Scenario: Error invalid value '%d' in field '%s'" also fits the lines of
    // rows that spell out their field, such as 'SIZE_X'.
    const char* message;
    // Folder and variant together form the key under which the test looks up an outcome. The name
    // alone is not enough, since "object-id-invalid" and "site-image-nine-characters" each stand
    // in two folders and raise different texts there.
    const char* folder;
    const char* variant;
    // Holds the whole message, inner line breaks included but without the closing one. The test
    // adds "\n" itself before it compares the text with the load's error, so a text that ended in
    // a line break here would fail both comparisons.
    const char* text;
};

// These three names are looked up against keys built from kBrokenSaveFolder, kBrokenTablesFolder
// and kBrokenMessageFolder. Keys are compared by their characters, so each name must spell the
// same text as its counterpart, or its rows end in "no such variant".
constexpr char kSave[] = "BrokenSave";
constexpr char kTables[] = "BrokenTables";
constexpr char kNet[] = "BrokenMessage";

// The order of the rows has no effect on the result, as the groups only help the reader. A new
// variant needs a new row only when one of its lines fits no template here, while a new row needs
// a variant of that name in its folder whose message equals the row's text. In the tables folder
// one fault can give several lines: "count-type-unknown" raises four, and its row's template
// "StreamCountRecord" is the second of them.
const LoadMessageRow kLoadMessageRows[] = {
    // The file environment.
    {"StreamFile: Error opening file '%s'", kSave, "header-magic", "StreamFile: Error opening file '%FILE%'"},
    {"CNorStreamEnvFile::BegObject", kSave, "begin-marker", "CNorStreamEnvFile::BegObject"},
    {"CNorStreamEnvFile::EndObject", kSave, "end-marker", "CNorStreamEnvFile::EndObject"},
    {"Scenario: '%s' StreamFile: Invalid field id", kSave, "info-field-id",
     "Scenario: 'SOURCE_M' StreamFile: Invalid field id"},
    {"CNorStreamEnvFile::ReadFile: Reading from file", kSave, "truncated-in-object",
     "CNorStreamEnvFile::ReadFile: Reading from file"},
    // An identifier whose stored text does not parse: the text is the detail.
    {"Scenario: '%s' %w", kSave, "object-id-invalid", "Scenario: 'OBJ_ID' INVALID-ID"},
    {"Scenario: Error invalid value '%s' in field '%s'", kSave, "player-bank-invalid",
     "Scenario: Error invalid value 'G0450:R0000:Y0040:E0000:W001X' in field 'BANK'"},

    // The message environment.
    {"Scenario: '%s' StreamNet: Error reading int", kNet, "truncated-in-object-id",
     "Scenario: 'OBJ_ID' StreamNet: Error reading int"},
    {"Scenario: '%s' StreamNet: Error reading byte", kNet, "truncated-in-byte",
     "Scenario: 'SUBRACE' StreamNet: Error reading byte"},
    {"Scenario: '%s' StreamNet: Error reading bool", kNet, "truncated-in-bool",
     "Scenario: 'SOURCE_M' StreamNet: Error reading bool"},
    {"Scenario: '%s' StreamNet: Error reading string", kNet, "string-beyond-bytes-left",
     "Scenario: 'DEBUNKL' StreamNet: Error reading string"},
    {"Scenario: '%s' StreamNet: Error reading binary", kNet, "block-data-beyond-its-buffer",
     "Scenario: 'BLOCKDATA' StreamNet: Error reading binary"},
    {"Scenario: Error invalid value '%d' in field '%s'", kNet, "object-id-invalid",
     "Scenario: Error invalid value '4128768' in field 'OBJ_ID'"},

    // The table environment.
    {"StreamDB: Scenario '%s'", kTables, "info-row-missing",
     "StreamDB: Scenario 'S001SC0000'\nError reading past end of file"},
    {"Error reading past end of file", kTables, "player-row-missing",
     "StreamDB: Scenario 'S001SC0000'\nError reading past end of file"},
    {"Scenario: '%s' StreamEnvDB: Error opening file '%s'. %s", kTables, "player-table-missing",
     "StreamDB: Scenario 'S001SC0000'\nScenario: 'SPlayer.dbf' StreamEnvDB: Error opening file "
     "'%SCENS%/SPlayer.dbf'. file not found"},
    {"Scenario: '%s' unknown field", kTables, "player-field-missing",
     "StreamDB: Scenario 'S001SC0000'\nScenario: 'LORD_ID' unknown field"},
    {"Scenario: '%s' field does not hold a number", kTables, "player-face-not-a-number",
     "StreamDB: Scenario 'S001SC0000'\nScenario: 'FACE' field does not hold a number"},
    {"Scenario: Error invalid value '%s' in field '%s'", kTables, "objmap-id-malformed",
     "StreamDB: Scenario 'S001SC0000'\nScenario: Error invalid value 'S001IF00x0' in field 'OBJ_ID'"},
    {"Scenario: Error invalid value '%d' in field '%s'", kTables, "diplomacy-race-not-a-byte",
     "StreamDB: Scenario 'S001SC0000'\nScenario: Error invalid value '300' in field 'RACE_1'"},
    {"StreamCountRecord", kTables, "count-type-unknown",
     "StreamDB: Scenario 'S001SC0000'\nStreamCountRecord\nStreamDB: Scenario 'S001SC0000'\n"
     "CNorStreamCountDB::StreamCount: invalid map"},
    {"StreamCountTable: Duplicate", kTables, "count-duplicate",
     "StreamDB: Scenario 'S001SC0000'\nStreamCountTable: Duplicate\nStreamDB: Scenario 'S001SC0000'\n"
     "CNorStreamCountDB::StreamCount: invalid map"},
    {"CNorStreamCountDB::StreamCount: invalid map", kTables, "count-head-missing",
     "StreamDB: Scenario 'S001SC0000'\nError reading past end of file\nStreamDB: Scenario 'S001SC0000'\n"
     "CNorStreamCountDB::StreamCount: invalid map"},
    {"Scenario: Error invalid value '%d' in field 'COUNT'", kTables, "text-count-negative",
     "StreamDB: Scenario 'S001SC0000'\nScenario: Error invalid value '-1' in field 'COUNT'"},
    {"Scenario: '%s' CNorStreamCountDB::StreamCount: not found", kTables, "count-row-missing",
     "StreamDB: Scenario 'S001SC0000'\nScenario: 'S001DP0000' CNorStreamCountDB::StreamCount: not found"},
    {"Scenario: '%s' StreamTextDB: Missing string. Field '%s', ID '%s'", kTables, "text-missing",
     "StreamDB: Scenario 'S001SC0000'\nScenario: 'DESC_TXT' StreamTextDB: Missing string. Field "
     "'DESC_TXT', ID 'S001PL0001'"},

    // The object map and the lists.
    {"Scenario: '%s' CNorvastScenarioMap::LoadObjects: Invalid count", kSave, "count-negative",
     "Scenario: 'S001OB0000' CNorvastScenarioMap::LoadObjects: Invalid count"},
    {"Scenario: '%s' CNorvastScenarioMap::LoadObjects: Creating object", kSave, "what-unknown-class",
     "Scenario: 'S001IF0000' CNorvastScenarioMap::LoadObjects: Creating object"},
    {"Scenario: '%s' CNorvastScenarioMap::LoadObjects: Invalid object", kSave, "dangling-stack-leader",
     "Scenario: 'S001KC0001' CNorvastScenarioMap::LoadObjects: Invalid object"},
    {"Scenario: '%s' Invalid count", kSave, "known-spells-count-negative",
     "Scenario: 'S001KS0001' Invalid count"},
    {"Scenario: '%s' Invalid Stream", kSave, "turn-summary-type-7", "Scenario: '' Invalid Stream"},

    // The checks of single fields.
    {"StreamLookup: Invalid lookup %s: %d", kSave, "crystal-resource-unknown",
     "StreamLookup: Invalid lookup RESOURCE: 255"},
    {"Scenario: Value '%d' from '%s' is out of bound [%+d:%+d]", kSave, "info-max-city-6",
     "Scenario: Value '6' from 'MAX_CITY' is out of bound [+1:+5]"},
    {"Scenario: Error invalid value '%d' in field '%s'", kSave, "info-turn-1000",
     "Scenario: Error invalid value '1000' in field 'CUR_TURN'"},

    // The objects.
    {"Scenario: Error invalid value '%s' in field 'INFO_ID'", kSave, "info-other-id",
     "Scenario: Error invalid value 'S001IF0001' in field 'INFO_ID'"},
    {"Invalid map size", kSave, "info-map-size-64", "Invalid map size"},
    {"CScenarioInfo::StreamRaces", kSave, "info-race-twice", "CScenarioInfo::StreamRaces"},
    {"Scenario: Error invalid value '%s' in field 'PLAYER_ID'", kSave, "player-other-id",
     "Scenario: Error invalid value 'S001PL0002' in field 'PLAYER_ID'"},
    {"PLAYER: Invalid lord '%s'", kSave, "player-lord-unknown", "PLAYER: Invalid lord 'G000LR0099'"},
    {"NorPlayer: Streaming in an incomplete player", kSave, "player-race-empty",
     "NorPlayer: Streaming in an incomplete player"},
    {"PlayerBuilding: Duplicate entries", kSave, "buildings-duplicate", "PlayerBuilding: Duplicate entries"},
    {"KnownSpell: Duplicate entries", kSave, "known-spells-duplicate", "KnownSpell: Duplicate entries"},
    {"KnownSpell: invalid spell '%s'", kSave, "known-spells-unknown",
     "KnownSpell: invalid spell 'G000SS0099'"},
    {"Scenario: Error invalid value '%s' in field 'SUBRACE_ID'", kSave, "subrace-other-id",
     "Scenario: Error invalid value 'S001SR0002' in field 'SUBRACE_ID'"},
    {"NorvastMap: Invalid map side '%d'", kSave, "map-side-50", "NorvastMap: Invalid map side '50'"},
    {"Scenario: Error invalid value '%s' in field 'BLOCKID'", kSave, "block-id-of-another-block",
     "Scenario: Error invalid value 'S001MB0008' in field 'BLOCKID'"},
    {"CNorvastMapBlock::Stream", kSave, "block-data-short", "CNorvastMapBlock::Stream"},
    {"NorvastMap: Invalid terrain block '%d:%d'", kSave, "block-terrain-unknown",
     "NorvastMap: Invalid terrain block '0:0'"},
    {"NorvastMap: Invalid ground block '%d:%d'", kSave, "block-ground-unknown",
     "NorvastMap: Invalid ground block '0:0'"},
    {"NorvastMap: Invalid ground & terrain combination block '%d:%d'", kSave, "block-water-on-human-land",
     "NorvastMap: Invalid ground & terrain combination block '24:20'"},
    {"FOGMAP: Invalid row '%d'", kSave, "fog-row-48", "FOGMAP: Invalid row '48'"},
    {"CNorvastMapFog::StreamCells", kSave, "fog-row-short", "CNorvastMapFog::StreamCells"},
    {"MapElementPlan: Invalid size '%d'", kSave, "plan-side-50", "MapElementPlan: Invalid size '50'"},
    {"MapElementPlan: Invalid pos '%d:%d'", kSave, "plan-entry-outside",
     "MapElementPlan: Invalid pos '50:0'"},
    {"MapElementPlan: Invalid id at pos '%d:%d'", kSave, "plan-entry-not-an-element",
     "MapElementPlan: Invalid id at pos '3:4'"},
    {"Scenario: Error invalid value '%d' in field 'ID_MOUNT'", kSave, "mountains-number-negative",
     "Scenario: Error invalid value '-1' in field 'ID_MOUNT'"},
    {"Scenario: Error invalid value '%d' in field 'SIZE_X'", kSave, "mountains-width-zero",
     "Scenario: Error invalid value '0' in field 'SIZE_X'"},
    {"Scenario: Error invalid value '%d' in field 'SIZE_Y'", kSave, "mountains-height-zero",
     "Scenario: Error invalid value '0' in field 'SIZE_Y'"},
    {"Scenario: Error invalid value '%d' in field 'POS_X'", kSave, "mountains-beyond-largest-map-x",
     "Scenario: Error invalid value '140' in field 'POS_X'"},
    {"Scenario: Error invalid value '%d' in field 'POS_Y'", kSave, "mountains-beyond-largest-map-y",
     "Scenario: Error invalid value '140' in field 'POS_Y'"},
    {"Scenario: Error invalid value '%s' in field 'UNIT_ID'", kSave, "unit-id-of-another-unit",
     "Scenario: Error invalid value 'S001UN0001' in field 'UNIT_ID'"},
    {"NorUnit: Invalid unit type '%s'", kSave, "unit-type-unknown",
     "NorUnit: Invalid unit type 'G000UU0099'"},
    {"NorUnit: Invalid modifier '%s', unit '%s'", kSave, "unit-modifier-unknown",
     "NorUnit: Invalid modifier 'G000UM0099', unit 'S001UN0007'"},
    {"Scenario: Error invalid value '%d' in field 'UNIT_POS'", kSave, "template-modifier-place-6",
     "Scenario: Error invalid value '6' in field 'UNIT_POS'"},
    {"StreamUnits: invalid index", kSave, "group-place-beyond-its-units", "StreamUnits: invalid index"},
    {"NorStack: Invalid movement '%d' for '%s'", kSave, "stack-move-101",
     "NorStack: Invalid movement '101' for 'S001KC0000'"},
    {"NorStack: Invalid facing '%d' for '%s'", kSave, "stack-facing-8",
     "NorStack: Invalid facing '8' for 'S001KC0000'"},
    {"CNorStackDestroyed::Stream: duplicate", kTables, "destroyed-stack-duplicate",
     "StreamDB: Scenario 'S001SC0000'\nCNorStackDestroyed::Stream: duplicate"},
    {"Scenario: Error invalid value '%s' in field 'CITY_ID'", kSave, "city-id-of-another-city",
     "Scenario: Error invalid value 'S001FT0001' in field 'CITY_ID'"},
    {"Scenario: Error invalid value '%s' in field 'ITEM_ID'", kSave, "item-id-of-another-item",
     "Scenario: Error invalid value 'S001IM0001' in field 'ITEM_ID'"},
    {"NorItem: Invalid type '%s'. Item '%s'", kSave, "item-type-unknown",
     "NorItem: Invalid type 'G000IG0099'. Item 'S001IM0000'"},
    {"Inventory: Duplicate item '%s'. Inventory '%s'", kSave, "inventory-duplicate-item",
     "Inventory: Duplicate item 'S001IM0001'. Inventory 'S001KC0000'"},
    {"Scenario: Error invalid value '%s' in field 'RUIN_ID'", kSave, "ruin-id-of-another-ruin",
     "Scenario: Error invalid value 'S001RU0001' in field 'RUIN_ID'"},
    {"Scenario: Error invalid value '%s' in field 'TOMB_ID'", kSave, "tomb-id-of-another-tomb",
     "Scenario: Error invalid value 'S001TB0001' in field 'TOMB_ID'"},
    {"Scenario: Error invalid value '%d' in field 'QTY_EP'", kSave, "tomb-entry-count-negative",
     "Scenario: Error invalid value '-1' in field 'QTY_EP'"},
    {"Scenario: Error invalid value '%s' in field 'CRYSTAL_ID'", kSave, "crystal-id-of-another-crystal",
     "Scenario: Error invalid value 'S001CR0001' in field 'CRYSTAL_ID'"},
    {"Scenario: Error invalid value '%s' in field 'ROAD_ID'", kSave, "road-id-of-another-road",
     "Scenario: Error invalid value 'S001RA0001' in field 'ROAD_ID'"},
    {"NorvastRoad: Invalid road position %d:%d", kSave, "road-position-beyond-largest-map",
     "NorvastRoad: Invalid road position 144:18"},
    {"Scenario: Error invalid value '%s' in field 'LMARK_ID'", kSave, "landmark-id-of-another-landmark",
     "Scenario: Error invalid value 'S001MM0001' in field 'LMARK_ID'"},
    {"Scenario: Error invalid value '%s' in field 'TYPE'", kSave, "landmark-type-unknown",
     "Scenario: Error invalid value 'G000MM0099' in field 'TYPE'"},
    {"Scenario: Error invalid value '%s' in field 'ROD_ID'", kSave, "rod-id-of-another-rod",
     "Scenario: Error invalid value 'S001RD0001' in field 'ROD_ID'"},
    {"Scenario: Error invalid value '%s' in field 'LOC_ID'", kSave, "location-id-of-another-location",
     "Scenario: Error invalid value 'S001LO0001' in field 'LOC_ID'"},
    {"CNorSpellEffects::Stream: duplicate", kSave, "spell-effects-duplicate",
     "CNorSpellEffects::Stream: duplicate"},

    // Sites and casts.
    {"Scenario: Error invalid value '%s' in field 'SITE_ID'", kSave, "site-id-of-another-site",
     "Scenario: Error invalid value 'S001SI0001' in field 'SITE_ID'"},
    {"Scenario: Error invalid value '%s' in field 'IMG_INTF'", kSave, "site-image-nine-characters",
     "Scenario: Error invalid value 'ABCDEFGHI' in field 'IMG_INTF'"},
    {"Scenario: Error invalid value '%s' in field 'IMG_INTF'", kTables, "site-image-nine-characters",
     "StreamDB: Scenario 'S001SC0000'\nScenario: Error invalid value 'ABCDEFGHI' in field 'IMG_INTF'"},
    {"Scenario: '%s' Invalid count", kSave, "site-visitors-count-negative",
     "Scenario: 'S001SI0000' Invalid count"},
    {"Scenario: '%s' CNorvastScenarioMap::LoadObjects: Invalid object", kSave, "dangling-site-visitor",
     "Scenario: 'S001SI0000' CNorvastScenarioMap::LoadObjects: Invalid object"},
    {"Scenario: Error invalid value '%d' in field 'QTY_ITEM'", kSave, "merchant-goods-count-negative",
     "Scenario: Error invalid value '-1' in field 'QTY_ITEM'"},
    {"Scenario: '%s' StreamFile: Invalid field id", kSave, "merchant-goods-count-beyond-records",
     "Scenario: 'ITEM_ID' StreamFile: Invalid field id"},
    {"SiteMerchant: Error streaming item '%s'", kSave, "merchant-item-unknown",
     "SiteMerchant: Error streaming item 'G000IG0099'"},
    {"Scenario: Error invalid value '%d' in field 'ITEM_COUNT'", kSave, "merchant-item-count-zero",
     "Scenario: Error invalid value '0' in field 'ITEM_COUNT'"},
    {"Scenario: Error invalid value '%d' in field 'QTY_UNIT'", kSave, "mercs-count-negative",
     "Scenario: Error invalid value '-1' in field 'QTY_UNIT'"},
    {"SiteMerc: Error streaming unit '%s'", kSave, "mercs-unit-empty",
     "SiteMerc: Error streaming unit 'G000000000'"},
    {"NorUnit: Invalid unit type '%s'", kSave, "mercs-unit-unknown",
     "NorUnit: Invalid unit type 'G000UU0099'"},
    {"Scenario: Error invalid value '%d' in field 'QTY_SPELL'", kSave, "mage-count-negative",
     "Scenario: Error invalid value '-1' in field 'QTY_SPELL'"},
    {"SiteMage: Error streaming spell '%s'", kSave, "mage-spell-unknown",
     "SiteMage: Error streaming spell 'G000SS0099'"},
    {"Error reading past end of file", kTables, "mage-spell-row-missing",
     "StreamDB: Scenario 'S001SC0000'\nError reading past end of file"},
    {"Scenario: '%s' Invalid count", kSave, "spell-casts-count-negative",
     "Scenario: 'S001ST0000' Invalid count"},
    {"Scenario: '%s' StreamFile: Invalid field id", kSave, "wand-casts-count-beyond-records",
     "Scenario: 'PLAYER_ID' StreamFile: Invalid field id"},
    {"Scenario: Error invalid value '%d' in field 'TURN_STOP'", kSave, "spell-cast-turn-stop-1000",
     "Scenario: Error invalid value '1000' in field 'TURN_STOP'"},
    // Events, their conditions and their effects.
    {"Scenario: Error invalid value '%s' in field 'ID'", kSave, "event-id-of-another-event",
     "Scenario: Error invalid value 'S001EV0001' in field 'ID'"},
    {"StreamLookup: Invalid lookup CATEGORY: %d", kSave, "event-condition-category-unknown",
     "StreamLookup: Invalid lookup CATEGORY: 99"},
    {"StreamLookup: Invalid lookup CATEGORY: %d", kSave, "event-effect-category-unknown",
     "StreamLookup: Invalid lookup CATEGORY: 99"},
    {"StreamLookup: Invalid lookup CATEGORY: %d", kTables, "event-condition-category-unknown",
     "StreamDB: Scenario 'S001SC0000'\nStreamLookup: Invalid lookup CATEGORY: 99"},
    {"StreamLookup: Invalid lookup CATEGORY: %d", kTables, "event-effect-category-unknown",
     "StreamDB: Scenario 'S001SC0000'\nStreamLookup: Invalid lookup CATEGORY: 99"},
    {"StreamLookup: Invalid lookup CATEGORY: %d", kNet, "event-condition-category-unknown",
     "StreamLookup: Invalid lookup CATEGORY: 99"},
    {"StreamLookup: Invalid lookup ORDER: %d", kSave, "event-effect-order-unknown",
     "StreamLookup: Invalid lookup ORDER: 99"},
    {"Scenario: Error invalid value '%d' in field 'COND_QTY'", kSave, "event-conditions-count-negative",
     "Scenario: Error invalid value '-1' in field 'COND_QTY'"},
    {"Scenario: '%s' StreamFile: Invalid field id", kSave, "event-conditions-count-beyond-records",
     "Scenario: 'CATEGORY' StreamFile: Invalid field id"},
    {"Error reading past end of file", kTables, "event-conditions-count-beyond-rows",
     "StreamDB: Scenario 'S001SC0000'\nError reading past end of file"},
    {"Scenario: Error invalid value '%d' in field 'EFFECT_QTY'", kSave, "event-effects-count-negative",
     "Scenario: Error invalid value '-1' in field 'EFFECT_QTY'"},
    {"Scenario: Error invalid value '%d' in field 'EFFECT_QTY'", kTables, "event-effects-count-negative",
     "StreamDB: Scenario 'S001SC0000'\nScenario: Error invalid value '-1' in field 'EFFECT_QTY'"},
    {"Scenario: Error invalid value '%d' in field 'EFFECT_QTY'", kNet, "event-effects-count-negative",
     "Scenario: Error invalid value '-1' in field 'EFFECT_QTY'"},
    {"Scenario: '%s' StreamFile: Invalid field id", kSave, "event-effects-count-beyond-records",
     "Scenario: 'CATEGORY' StreamFile: Invalid field id"},
    // A message has no field names: the read runs into the next object and fails on its bytes.
    {"StreamLookup: Invalid lookup CATEGORY: %d", kNet, "event-effects-count-beyond-records",
     "StreamLookup: Invalid lookup CATEGORY: 14"},
    {"Scenario: '%s' CNorvastScenarioMap::LoadObjects: Invalid object", kSave, "event-races-none",
     "Scenario: 'S001EV0000' CNorvastScenarioMap::LoadObjects: Invalid object"},
    {"Scenario: '%s' CNorvastScenarioMap::LoadObjects: Invalid object", kTables, "event-race-not-a-flag",
     "StreamDB: Scenario 'S001SC0000'\nScenario: 'S001EV0000' CNorvastScenarioMap::LoadObjects: Invalid "
     "object"},
    {"Scenario: Error invalid value '%d' in field 'CHANCE'", kSave, "event-chance-101",
     "Scenario: Error invalid value '101' in field 'CHANCE'"},
    {"Scenario: '%s' CNorvastScenarioMap::LoadObjects: Invalid object", kSave, "event-chance-negative",
     "Scenario: 'S001EV0000' CNorvastScenarioMap::LoadObjects: Invalid object"},
    {"Scenario: Error invalid value '%d' in field 'PCT_LAND'", kSave, "event-condition-land-percent-101",
     "Scenario: Error invalid value '101' in field 'PCT_LAND'"},
    {"Scenario: Error invalid value '%d' in field 'DIPLOMACY'", kSave, "event-condition-diplomacy-101",
     "Scenario: Error invalid value '101' in field 'DIPLOMACY'"},
    {"Scenario: '%s' Invalid count", kSave, "event-unfog-players-count-negative",
     "Scenario: 'S001EV0004' Invalid count"},
    {"Scenario: '%s' StreamFile: Invalid field id", kSave, "event-unfog-players-count-beyond-records",
     "Scenario: 'EVENT_ID' StreamFile: Invalid field id"},
    // Sites in the message form.
    {"SiteMerchant: Error streaming item '%s'", kNet, "merchant-item-unknown",
     "SiteMerchant: Error streaming item 'G000IG0099'"},
    {"Scenario: Error invalid value '%d' in field 'QTY_UNIT'", kNet, "mercs-count-negative",
     "Scenario: Error invalid value '-1' in field 'QTY_UNIT'"},
};

// Whether `line` is an instance of the template `tpl` (see LoadMessageRow).
bool LineMatchesTemplate(const char* tpl, const char* line) {
    // A used-up template matches only a used-up line, which makes the match cover the whole line.
    // "Invalid map size" therefore refuses "Invalid map size!", where the '!' is left over.
    if (*tpl == '\0') return *line == '\0';
    // Tries the rest of the template at each position, starting with no text taken at all. So
    // "Scenario: '%s' Invalid Stream" accepts "Scenario: '' Invalid Stream" on the first try, and
    // a template with two %s finds a split by going back and lengthening the first.
    if (tpl[0] == '%' && tpl[1] == 's') {
        for (const char* at = line;; ++at) {
            // The try comes before the test for the end of the line, because the end is itself a
            // valid place to go on from. A template that closes with %s matches only there, where
            // both the template and the line are used up.
            if (LineMatchesTemplate(tpl + 2, at)) return true;
            if (*at == '\0') return false;
        }
    }
    // One character is taken before the first try, so an empty word never matches, and the loop
    // stops at a blank. "Scenario: '%s' %w" accepts "Scenario: 'OBJ_ID' INVALID-ID" but refuses
    // "Scenario: 'S001KS0001' Invalid count", because " count" stays over. With %s in this place
    // the template would fit nearly any line of the form "Scenario: '...' ...", and the check for
    // unlisted messages would let those lines through.
    if (tpl[0] == '%' && tpl[1] == 'w') {
        for (const char* at = line; *at != '\0' && *at != ' ';) {
            ++at;
            if (LineMatchesTemplate(tpl + 2, at)) return true;
        }
        return false;
    }
    // Both number forms are handled together. A '%' followed by anything other than s, w, d or +d
    // falls through to the last line of the function and is compared as an ordinary character.
    if (tpl[0] == '%' && (tpl[1] == 'd' || (tpl[1] == '+' && tpl[2] == 'd'))) {
        const bool signedForm = tpl[1] == '+';
        const char* at = line;
        // For %d a minus is optional and a plus is left in place, so the digit test below refuses
        // it. For %+d one of the two signs must be there. "Value [%+d:%+d]" thus accepts "Value
        // [+1:-5]" and refuses "Value [1:+5]", whose first number has no sign.
        if (signedForm ? (*at == '+' || *at == '-') : *at == '-')
            ++at;
        else if (signedForm)
            return false;
        // At least one digit is required, so "row ''" and a lone sign do not count as numbers. The
        // cast is needed because std::isdigit is undefined for negative values other than EOF,
        // which a plain char above 127 can become.
        if (!std::isdigit(static_cast<unsigned char>(*at))) return false;
        // Takes the whole run of digits and does not go back, unlike %s. A template with a digit
        // directly after %d could therefore never match. In '%d:%d' the colon ends the first run,
        // so "24:20" is read as 24 and 20.
        while (std::isdigit(static_cast<unsigned char>(*at)))
            ++at;
        // Steps over the placeholder itself, which is three characters for "%+d" and two for "%d".
        return LineMatchesTemplate(tpl + (signedForm ? 3 : 2), at);
    }
    // A line that ends early is caught here as well: its closing zero differs from the template
    // character, which is not zero at this point, so the right side is not evaluated and nothing
    // behind the end is read. Each nested call has a shorter template, which bounds the depth of
    // the recursion by the template's length.
    return *tpl == *line && LineMatchesTemplate(tpl + 1, line + 1);
}

// Splits at each line break and gives back at least one line, so an empty text yields one empty
// line. A text that ends in a line break yields an extra empty line at the end, which is why the
// callers pass messages without the closing one. "StreamDB: Scenario 'S001SC0000'\nError reading
// past end of file" gives two lines.
std::vector<std::string> MessageLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    // What follows the last line break, or the whole text when there was none, is a line too. The
    // loop only stores lines that a break closes.
    lines.push_back(text.substr(from));
    return lines;
}

// A variant's message as its file holds it, and the error its load gave, the folder's tag replaced.
struct VariantOutcome {
    // Taken from the variant as loaded, with its tags still in place and without a closing line
    // break, so it can be compared directly with a row's text and split into lines.
    std::string message;
    // Keeps the closing line break the load gives, unlike the message, so the comparison with a
    // row's text has to add one.
    std::string error;
};
using VariantKey = std::pair<std::string, std::string>; // folder, name

// Each Run method loads the variants of one folder, checks them on its own and records what it saw
// in the map it is given, which the test then compares with the table. The methods return void
// because the ASSERT macros need that. A failed ASSERT leaves only the method it stands in, so the
// test goes on with whatever outcomes were recorded until then.
class LoadMessageTableTest : public kytest::WorldSuite {
protected:
    // Every variant of the sample file: refused with its exact message, the map left empty.
    void RunSaveVariants(std::map<VariantKey, VariantOutcome>& outcomes) {
        const std::string samplePath = s_world->WriteSampleScenario();
        ASSERT_FALSE(samplePath.empty());
        // The sample is written and read once, and the variants edit copies of these bytes in
        // memory. The file at samplePath is not changed by them.
        const std::vector<uint8_t> sample = kytest::ReadBytes(samplePath);
        ASSERT_FALSE(sample.empty());
        const std::vector<std::string> names =
            ListSampleSaveVariants(SampleDataSourceDir(), kBrokenSaveFolder);
        // Without this check an empty or misplaced folder would give a loop that runs zero times,
        // and the method would pass without having loaded a single variant.
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(kBrokenSaveFolder) + "/" + name);
            CSampleSaveVariant variant;
            std::string error;
            ASSERT_TRUE(LoadSampleSaveVariant(SampleDataSourceDir(), name, variant, error)) << error;
            // A fresh copy for each variant keeps the edits from adding up. Otherwise a later
            // variant would carry the damage of the earlier ones and might fail with their message
            // instead of its own.
            std::vector<uint8_t> bytes = sample;
            ASSERT_TRUE(variant.Apply(bytes, error)) << error;
            // An edit that writes back the bytes already there would leave a good file. This check
            // points at the variant itself rather than at the loader, which would then rightly
            // accept the file.
            EXPECT_NE(bytes, sample);
            // Naming the file after the variant keeps the edited files apart in the shared folder.
            // The path also matters for the text: "header-magic" quotes it in its message, so the
            // same string is used for loading, for the expected message and for putting the tag
            // back.
            const std::string path = m_dir / (name + ".sg");
            kytest::WriteBytes(path, bytes);
            CNorvastScenarioMap map(CSampleScenarioBuilder::SampleScenarioId());
            // The string was also handed to the steps that loaded and applied the variant.
            // Clearing it makes sure that the exact comparison below sees the load's text alone.
            error.clear();
            EXPECT_FALSE(LoadScenarioFile(map, path, error));
            EXPECT_EQ(error, variant.ExpectedMessage(path) + "\n");
            // The map is new for this variant, so anything counted here or found in the added set
            // was left behind by the failed load. Both are checked because a refused load must not
            // keep objects, nor leave their ids marked as added.
            EXPECT_EQ(map.GetObjectCount(), 0);
            EXPECT_TRUE(map.GetAddedSet().empty());
            // The path differs from run to run, while the table's text is fixed, so the path is
            // turned back into its tag before it is stored. An error that quotes
            // '<folder>/header-magic.sg' is kept as "StreamFile: Error opening file '%FILE%'".
            outcomes[{kBrokenSaveFolder, name}] = {variant.message, ReplaceAll(error, path, "%FILE%")};
        }
    }

    // Every variant of the sample tables: the tables as the builder writes them, changed, written
    // into a folder of their own; loading S001 from them fails with the variant's exact message,
    // and the map stays empty.
    void RunTablesVariants(std::map<VariantKey, VariantOutcome>& outcomes) {
        // Has to run before ReadGameTables, which reads the tables back from the world's game
        // folder. The variants then work on the tables read into memory, not on that folder.
        ASSERT_FALSE(s_world->WriteSampleScenarioTables().empty());
        std::map<std::string, CSampleTable> base;
        std::string error;
        ASSERT_TRUE(ReadGameTables(s_world->GameDir(), kSampleScensFolder, base, error)) << error;
        size_t schemaTables = 0;
        GetScenTableSchemas(schemaTables);
        // The base set must hold as many tables as there are schemas. If one were lacking from the
        // start, variants could fail for that reason rather than for their own edit. Only the
        // number is compared here, not the names.
        ASSERT_EQ(base.size(), schemaTables);
        // Written back unchanged, the tables load.
        {
            // This is the control for the loop below: it takes the same path of writing, loading
            // and counting, but with no edit. If it fails, the cause lies in writing or reading
            // the tables, and the refusals of the variants would prove nothing. ASSERT therefore
            // ends the method before the first variant is tried.
            kytest::TempDir game;
            ASSERT_TRUE(WriteSampleTables(base, game.Path(), nullptr, error)) << error;
            CNorvastScenarioMap map(CSampleScenarioBuilder::SampleScenarioId());
            ASSERT_TRUE(LoadScenarioTables(map, SampleScensPath(game.Path()), error)) << error;
            std::unique_ptr<CNorvastScenarioMap> sample = s_world->SampleScenario();
            ASSERT_NE(sample, nullptr);
            // A load that succeeds but drops rows would still return true, so the number of
            // objects is compared with that of the sample scenario the world supplies.
            EXPECT_EQ(map.GetObjectCount(), sample->GetObjectCount());
        }
        const std::vector<std::string> names = ListSampleVariants(SampleDataSourceDir(), kBrokenTablesFolder);
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(kBrokenTablesFolder) + "/" + name);
            CSampleVariant variant;
            ASSERT_TRUE(LoadSampleVariant(SampleDataSourceDir(), name, variant, error, kBrokenTablesFolder))
                << error;
            // A variant names the loader it is meant for, and this method only runs the table
            // loader. A variant with another name there is reported, but is still run.
            EXPECT_EQ(variant.loader, "tables");
            // Copies the whole set of tables, so that an edit, or the removal of a table, stays
            // within this one variant.
            std::map<std::string, CSampleTable> changed = base;
            ASSERT_TRUE(variant.Apply(changed, error)) << error;
            // Compared as a plain bool, so a failure does not print both sets of tables in full.
            EXPECT_TRUE(changed != base);
            // Each variant gets a new folder. In a shared one, "player-table-missing" could find
            // the SPlayer.dbf that an earlier variant had written, and the load would not report
            // the missing file.
            kytest::TempDir game;
            ASSERT_TRUE(WriteSampleTables(changed, game.Path(), nullptr, error)) << error;
            const std::string scens = SampleScensPath(game.Path());
            CNorvastScenarioMap map(CSampleScenarioBuilder::SampleScenarioId());
            // Here the string lives outside the loop and is passed to each step, so it must be
            // emptied before the load whose text is compared.
            error.clear();
            EXPECT_FALSE(LoadScenarioTables(map, scens, error));
            // The tag is passed by name because table variants quote the folder as %SCENS%,
            // whereas the file variants rely on the default. For "player-table-missing" the
            // expected text holds this run's folder in front of "/SPlayer.dbf".
            EXPECT_EQ(error, variant.ExpectedMessage(scens, "%SCENS%") + "\n");
            EXPECT_EQ(map.GetObjectCount(), 0);
            EXPECT_TRUE(map.GetAddedSet().empty());
            outcomes[{kBrokenTablesFolder, name}] = {variant.message, ReplaceAll(error, scens, "%SCENS%")};
        }
    }

    // Every variant of the sample's message form: a byte edit of the objects of S001 as they
    // travel; reading them fails with the variant's exact message, and the map stays empty.
    void RunMessageVariants(std::map<VariantKey, VariantOutcome>& outcomes) {
        std::unique_ptr<CNorvastScenarioMap> sample = s_world->SampleScenario();
        ASSERT_NE(sample, nullptr);
        std::vector<uint8_t> message;
        std::string error;
        // The message is built once from the intact sample, in memory only. No path can appear in
        // its errors, so this method needs no tag and compares with the variant's message as it
        // stands.
        ASSERT_TRUE(WriteScenarioMessage(*sample, message, error)) << error;
        const std::vector<std::string> names =
            ListSampleSaveVariants(SampleDataSourceDir(), kBrokenMessageFolder);
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(kBrokenMessageFolder) + "/" + name);
            CSampleSaveVariant variant;
            // Uses the same variant type as the file form, since both edit a run of bytes. The
            // folder must be given here, because the call without it reads the file variants.
            ASSERT_TRUE(
                LoadSampleSaveVariant(SampleDataSourceDir(), name, variant, error, kBrokenMessageFolder))
                << error;
            std::vector<uint8_t> bytes = message;
            ASSERT_TRUE(variant.Apply(bytes, error, false)) << error;
            EXPECT_NE(bytes, message);
            CNorvastScenarioMap map(CSampleScenarioBuilder::SampleScenarioId());
            error.clear();
            // The length comes from the edited copy, not from the intact message. A variant that
            // cuts bytes off is therefore seen with its shorter length, and the reader can notice
            // that the data runs out, as in "StreamNet: Error reading int".
            EXPECT_FALSE(LoadScenarioMessage(map, bytes.data(), bytes.size(), error));
            EXPECT_EQ(error, variant.message + "\n");
            EXPECT_EQ(map.GetObjectCount(), 0);
            EXPECT_TRUE(map.GetAddedSet().empty());
            outcomes[{kBrokenMessageFolder, name}] = {variant.message, error};
        }
    }

    // Works on its own copy of the text and returns it, so the caller's error string stays as the
    // load gave it.
    static std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
        // An empty search text is found at every position. The text would grow as fast as the
        // search moves on, and the loop would never end.
        if (from.empty()) return text;
        // The search goes on behind the inserted text, so a replacement that contains the searched
        // text is not replaced again. With "a-a", from "a" and to "aa", the first step gives
        // "aa-a" and goes on at 2, the second gives "aa-aa" and goes on at 5, where the text ends.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

    // Belongs to the fixture object and holds only the edited .sg files. The table variants use
    // folders of their own, and the message variants write no file.
    kytest::TempDir m_dir;
};

} // namespace

// Tests the matcher by itself, without the fixture's world. The table test relies on it in both
// directions: a matcher that accepts too much would hide unlisted messages, and one that accepts
// too little would reject good rows.
TEST(LoadMessageTemplate, MatchesOnlyItsInstances) {
    struct Case {
        const char* tpl;
        const char* line;
        bool matches;
    };
    // The false cases mark the limits of each placeholder: a letter or nothing where a number
    // belongs, a missing sign, two words or none for %w, and text left over behind the template,
    // be it only a blank.
    const Case cases[] = {
        {"NorStack: Invalid facing '%d' for '%s'", "NorStack: Invalid facing '8' for 'S001KC0000'", true},
        {"NorStack: Invalid facing '%d' for '%s'", "NorStack: Invalid facing 'x' for 'S001KC0000'", false},
        {"NorStack: Invalid facing '%d' for '%s'", "NorStack: Invalid facing '8' for 'S001KC0000' ", false},
        {"FOGMAP: Invalid row '%d'", "FOGMAP: Invalid row '-3'", true},
        {"FOGMAP: Invalid row '%d'", "FOGMAP: Invalid row ''", false},
        {"Value [%+d:%+d]", "Value [+1:-5]", true},
        {"Value [%+d:%+d]", "Value [1:+5]", false},
        {"Scenario: '%s' %w", "Scenario: 'OBJ_ID' INVALID-ID", true},
        {"Scenario: '%s' %w", "Scenario: 'S001KS0001' Invalid count", false},
        {"Scenario: '%s' %w", "Scenario: 'OBJ_ID' ", false},
        {"Scenario: '%s' Invalid Stream", "Scenario: '' Invalid Stream", true},
        {"Invalid map size", "Invalid map size!", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineMatchesTemplate(c.tpl, c.line), c.matches) << c.tpl << " / " << c.line;
}

// Every broken variant of the three folders is refused with its exact message; each row of the
// table names a variant that raises exactly the row's text, an instance of the row's template; and
// every line a variant raises is an instance of some template of the table.
TEST_F(LoadMessageTableTest, EveryLoadMessageHasTheVariantThatRaisesIt) {
    // All three folders have to be run before the table is checked, because the rows mix the
    // folders and the check in the other direction goes through every recorded outcome.
    std::map<VariantKey, VariantOutcome> outcomes;
    RunSaveVariants(outcomes);
    RunTablesVariants(outcomes);
    RunMessageVariants(outcomes);

    for (const LoadMessageRow& row : kLoadMessageRows) {
        SCOPED_TRACE(std::string(row.folder) + "/" + row.variant + ": " + row.message);
        const auto found = outcomes.find({row.folder, row.variant});
        // Must be an ASSERT, since the lines below read through the iterator. It ends the whole
        // test at the first row without an outcome, which also happens when a Run method stopped
        // before it reached that variant.
        ASSERT_NE(found, outcomes.end()) << "no such variant";
        EXPECT_EQ(found->second.message, row.text);
        // Together with the line above, this ties three things to one another: the row's text, the
        // message in the variant's file and the error the load really gave. Changing the wording
        // of a message therefore means changing both the variant's file and the row.
        EXPECT_EQ(found->second.error, std::string(row.text) + "\n");
        bool instance = false;
        // One matching line is enough, because a tables message starts with the line that names
        // the scenario. For "player-row-missing" the template fits the second line, while for
        // "info-row-missing" it fits the first.
        for (const std::string& line : MessageLines(row.text))
            instance = instance || LineMatchesTemplate(row.message, line.c_str());
        EXPECT_TRUE(instance) << "the text is not an instance of the template";
    }

    // This is the opposite direction, from the variants to the table. It splits the message and
    // not the error, because the error's closing line break would give an empty last line, which
    // no template matches.
    for (const auto& [key, outcome] : outcomes)
        for (const std::string& line : MessageLines(outcome.message)) {
            bool listed = false;
            // A template from any row will do, whatever its folder, as only the wording is looked
            // up here. That is how the first line of each tables message is covered by the single
            // row for "StreamDB: Scenario '%s'".
            for (const LoadMessageRow& row : kLoadMessageRows)
                listed = listed || LineMatchesTemplate(row.message, line.c_str());
            EXPECT_TRUE(listed) << key.first << "/" << key.second
                                << " raises a message the table lacks: " << line;
        }
}
