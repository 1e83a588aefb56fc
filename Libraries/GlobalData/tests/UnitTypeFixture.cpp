/*
 * Builds dBASE tables of units, attacks and buildings from rows held as maps of field name to
 * text, and loads them into a CGlobalData holder. A unit row starts as a complete soldier and the
 * other categories are derived from it by overriding fields, so a test names just what it changes.
 * UnitFolder loads the texts and enumerations once, in its constructor, and keeps them in the
 * holder that the later loads are given. Each load writes its files first and then opens them
 * through a new environment. LinkUnits works on whatever the slots hold at that moment, so the
 * tables a unit refers to have to be set before it.
 */
#include "UnitTypeFixture.h"

#include "GlobalData/CAttackTable.h"
#include "GlobalData/CDynUpgrade.h"
#include "GlobalData/CTextTable.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TBuildingType.h"

#include <stdexcept>

namespace uttest {

// The two texts differ by the final letter alone, so when one loads and the other is refused, only
// the length can be the cause.
const char* const kName30Text = "Lord Protector of the Salt Sea";
const char* const kName31Text = "Lord Protector of the Salt Seas";

namespace {

// Stands in reference fields that point to nothing, such as BASE_UNIT or PREV_ID.
constexpr const char* kNone = "G000000000";
// Five groups of a letter and four digits with four colons between them: 5 * 5 + 4 = 29
// characters, exactly the width of the cost fields (C:29).
constexpr const char* kCost = "G0050:R0000:Y0000:E0000:W0000";

// A record that only has an identifier: enough for the look-ups of the link checks.
class BareRecord : public CGlobalRecord {
public:
    explicit BareRecord(const char* id) { SetId(CNorvastID::FromString(id)); }
};

// Splits each "NAME:TYPE:WIDTH" at its first two colons: "HIT_POINT:N:11" becomes the name
// HIT_POINT, the type N and the width 11. The type is a single character. A text without colons
// makes std::stoi read from its start, which throws for a name that begins with a letter.
std::vector<ky::DbfField> FieldSpecs(std::initializer_list<const char*> specs) {
    std::vector<ky::DbfField> fields;
    for (const char* text : specs) {
        std::string s(text);
        size_t a = s.find(':');
        size_t b = s.find(':', a + 1);
        fields.push_back({s.substr(0, a), s[a + 1], std::stoi(s.substr(b + 1)), 0});
    }
    return fields;
}

// Adds what a unit that leads a stack needs on top of a soldier row. UNIT_CAT and BRANCH are left
// as they came, so the caller has to set them.
Fields LeaderFields(Fields row) {
    return With(std::move(row), {{"MOVE", "20"},
                                 {"ABIL_TXT", kAbilityText},
                                 {"SCOUT", "3"},
                                 {"LEADERSHIP", "2"},
                                 {"NEGOTIATE", "5"},
                                 {"LEADER_CAT", V<LLeaderCategory>("L_FIGHTER")},
                                 {"PREV_ID", kNone}});
}

} // namespace

// Takes the row by value, so the caller's row stays as it was. A field the row lacks is added, and
// a misspelt name is not noticed until WriteRows refuses it.
Fields With(Fields row, const Fields& changes) {
    for (const auto& [field, value] : changes)
        row[field] = value;
    return row;
}

// A small level-1 fighter that the other unit rows build on. DYN_UPG_LV equals LEVEL, the lowest
// value the row check accepts, so a test that raises LEVEL has to raise DYN_UPG_LV with it. Leader
// fields such as MOVE are not set here and are written blank.
Fields SoldierRow(const char* id) {
    return {{"UNIT_ID", id},
            {"UNIT_CAT", V<LUnitCategory>("L_SOLDIER")},
            {"NAME_TXT", kName},
            {"DESC_TXT", kDescription},
            {"RACE_ID", "G000RR0001"},
            {"SUBRACE", V<LSubRaceCategory>("L_HUMAN")},
            {"BRANCH", V<LUnitBranch>("L_FIGHTER")},
            {"SIZE_SMALL", "T"},
            {"SEX_M", "T"},
            {"LEVEL", "1"},
            {"HIT_POINT", "100"},
            {"BASE_UNIT", kNone},
            {"DEATH_ANIM", V<LDeathAnimCategory>("L_HUMAN")},
            {"ARMOR", "0"},
            {"REGEN", "0"},
            {"XP_NEXT", "50"},
            {"XP_KILLED", "20"},
            {"REVIVE_C", kCost},
            {"HEAL_C", kCost},
            {"ENROLL_C", kCost},
            {"TRAINING_C", kCost},
            {"ATTACK_ID", "G000AA0001"},
            {"ATTACK2_ID", kNone},
            {"ATCK_TWICE", "F"},
            {"DYN_UPG1", kNone},
            {"DYN_UPG2", kNone},
            {"DYN_UPG_LV", "1"},
            {"WATER_ONLY", "F"},
            {"PREV_ID", kNone},
            {"UPGRADE_B", kNone},
            {"ENROLL_B", kNone}};
}

Fields LeaderRow(const char* id) {
    // The two sets of changes share no field, so the order in which they are applied does not
    // matter here, unlike in SummonRow.
    return LeaderFields(With(
        SoldierRow(id), {{"UNIT_CAT", V<LUnitCategory>("L_LEADER")}, {"BRANCH", V<LUnitBranch>("L_HERO")}}));
}

Fields NobleRow(const char* id) {
    return LeaderFields(With(
        SoldierRow(id), {{"UNIT_CAT", V<LUnitCategory>("L_NOBLE")}, {"BRANCH", V<LUnitBranch>("L_NOBLE")}}));
}

// Gets no leader fields: MOVE, SCOUT, LEADERSHIP and the like stay blank for a guardian.
Fields GuardianRow(const char* id) {
    return With(SoldierRow(id),
                {{"UNIT_CAT", V<LUnitCategory>("L_GUARDIAN")}, {"BRANCH", V<LUnitBranch>("L_HERO")}});
}

Fields SummonRow(const char* id) {
    // LeaderFields has to run first: it sets LEADER_CAT to L_FIGHTER, which the changes then
    // blank. The other way round the category would come back.
    return With(LeaderFields(SoldierRow(id)), {{"UNIT_CAT", V<LUnitCategory>("L_SUMMON")},
                                               {"BRANCH", V<LUnitBranch>("L_SUMMON")},
                                               {"LEADER_CAT", ""},
                                               {"LIFE_TIME", "2"}});
}

// Keeps the summon's branch, its blank LEADER_CAT and its LIFE_TIME of 2.
Fields IllusionRow(const char* id) {
    return With(SummonRow(id), {{"UNIT_CAT", V<LUnitCategory>("L_ILLUSION")}});
}

// QTY_HEAL, LEVEL, INFINITE and ALT_ATTACK are not given, so they are written blank.
Fields AttackRow(const char* id) {
    return {{"ATT_ID", id},
            {"NAME_TXT", kName},
            {"DESC_TXT", kDescription},
            {"CLASS", V<LAttackClass>("L_DAMAGE")},
            {"SOURCE", V<LAttackSource>("L_WEAPON")},
            {"REACH", V<LAttackReach>("L_ADJACENT")},
            {"INITIATIVE", "50"},
            {"POWER", "80"},
            {"QTY_DAM", "30"}};
}

const std::vector<ky::DbfField>& UnitFields() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good.
    static const std::vector<ky::DbfField> fields = FieldSpecs(
        {"UNIT_ID:C:10",    "UNIT_CAT:N:11",   "NAME_TXT:C:10",   "DESC_TXT:C:10",   "RACE_ID:C:10",
         "SUBRACE:N:11",    "BRANCH:N:11",     "SIZE_SMALL:L:1",  "SEX_M:L:1",       "LEVEL:N:11",
         "HIT_POINT:N:11",  "BASE_UNIT:C:10",  "DEATH_ANIM:N:11", "ARMOR:N:11",      "REGEN:N:11",
         "XP_NEXT:N:11",    "XP_KILLED:N:11",  "REVIVE_C:C:29",   "HEAL_C:C:29",     "ENROLL_C:C:29",
         "TRAINING_C:C:29", "ATTACK_ID:C:10",  "ATTACK2_ID:C:10", "ATCK_TWICE:L:1",  "DYN_UPG1:C:10",
         "DYN_UPG2:C:10",   "DYN_UPG_LV:N:11", "WATER_ONLY:L:1",  "MOVE:N:11",       "ABIL_TXT:C:10",
         "SCOUT:N:11",      "LEADERSHIP:N:11", "NEGOTIATE:N:11",  "LEADER_CAT:N:11", "PREV_ID:C:10",
         "UPGRADE_B:C:10",  "ENROLL_B:C:10",   "LIFE_TIME:N:11"});
    return fields;
}

const std::vector<ky::DbfField>& AttackFields() {
    // The order differs from that of AttackRow, which does no harm because WriteRows matches
    // values to fields by name.
    static const std::vector<ky::DbfField> fields =
        FieldSpecs({"ATT_ID:C:10", "NAME_TXT:C:10", "DESC_TXT:C:10", "INITIATIVE:N:11", "SOURCE:N:11",
                    "CLASS:N:11", "POWER:N:11", "REACH:N:11", "QTY_DAM:N:11", "QTY_HEAL:N:11", "LEVEL:N:11",
                    "INFINITE:L:1", "ALT_ATTACK:C:10"});
    return fields;
}

// Lays each row out in the order of `fields`, with a blank where the row has no value. The file is
// written after every row has been checked, so a row with an unknown field throws before the table
// is touched.
void WriteRows(const std::string& path, const std::vector<ky::DbfField>& fields,
               const std::vector<Fields>& rows) {
    std::vector<gdtest::Row> raw;
    for (const Fields& row : rows) {
        gdtest::Row values;
        // The map is sorted by name, not by column, so the field list has to drive the loop for
        // the values to line up.
        for (const ky::DbfField& field : fields) {
            auto at = row.find(field.name);
            values.push_back(at != row.end() ? at->second : "");
        }
        // Without this second pass a misspelt field would be dropped silently and the test would
        // run on an unchanged row.
        for (const auto& entry : row) {
            bool known = false;
            for (const ky::DbfField& field : fields)
                known = known || field.name == entry.first;
            if (!known) throw std::runtime_error("no field " + entry.first);
        }
        raw.push_back(std::move(values));
    }
    gdtest::WriteTable(path, fields, raw);
}

UnitFolder::UnitFolder() {
    gdtest::WriteEnumTables(Path());
    gdtest::WriteTextTable(m_dir / "TGlobal.dbf", {{kName, "Shore Pikeman"},
                                                   {kDescription, "Holds the line on the strand."},
                                                   {kName30, kName30Text},
                                                   {kName31, kName31Text},
                                                   {kEmptyText, ""},
                                                   {kAbilityText, "Leads the stack."}});
    m_holder = std::make_unique<CGlobalData>();
    IDBenvironment* env = FreshEnv();
    b_s message;
    // A failed load shows as a null pointer, with the reason in `message`.
    std::unique_ptr<CTextTable> texts = LoadTextTable("TGlobal.dbf", Path().c_str(), env, message);
    if (!texts) throw std::runtime_error(std::string("texts: ") + message.c_str());
    m_holder->Tables().Set(kSlotTexts, std::move(texts));
    // Both ends of the slot range are included.
    for (int slot = kSlotFirstEnum; slot <= kSlotLastEnum; ++slot)
        m_holder->Tables().Set(slot, CreateEnumerationTable(slot, Path().c_str(), env));
}

UnitFolder::~UnitFolder() {
    // The tables refer to the holder's enumeration constants: they go first.
    m_holder.reset();
    // m_dir is destroyed after this body, so the files outlive the holder and the environment that
    // use them.
    m_env.reset();
}

// The pointer remains owned by this object and is good until the next call, so it is asked for
// anew at each load.
IDBenvironment* UnitFolder::FreshEnv() {
    // Tables stay open while the environment has users: a new one sees the files as now written.
    m_env.reset();
    m_env = gdtest::MakeEnv();
    return m_env.get();
}

std::string UnitFolder::LoadUnits(const std::vector<Fields>& units, const SubTableRows& subTables) {
    // Emptied up front: when the loader throws, Set is not reached and the slot stays empty
    // instead of keeping the previous units.
    m_holder->Tables().Set<CUnitTypeTable>(kSlotUnits, nullptr);
    WriteRows(m_dir / "GUnits.dbf", UnitFields(), units);
    // All four companion files are written on every call, even without rows, so none is left over
    // from an earlier load. Their rows go in as plain values in column order, without the name
    // check of WriteRows.
    gdtest::WriteTable(m_dir / "GImmu.dbf", FieldSpecs({"UNIT_ID:C:10", "IMMUNITY:N:11", "IMMUNECAT:N:11"}),
                       subTables.immunities);
    gdtest::WriteTable(m_dir / "GImmuC.dbf", FieldSpecs({"UNIT_ID:C:10", "IMMUNITY:N:11", "IMMUNECAT:N:11"}),
                       subTables.classImmunities);
    gdtest::WriteTable(m_dir / "GMAbi.dbf", FieldSpecs({"UNIT_ID:C:10", "M_ABILITY:N:11"}),
                       subTables.grounds);
    gdtest::WriteTable(m_dir / "GLAbi.dbf", FieldSpecs({"UNIT_ID:C:10", "L_ABILITY:N:11"}),
                       subTables.abilities);
    // FreshEnv is called inside the lambda, after all five files have been written.
    return gdtest::ErrorOf(
        [&] { m_holder->Tables().Set(kSlotUnits, LoadUnitTypes(Path().c_str(), FreshEnv(), *m_holder)); });
}

std::string UnitFolder::LoadAttacks(const std::vector<Fields>& attacks) {
    m_holder->Tables().Set<CAttackTable>(kSlotAttacks, nullptr);
    WriteRows(m_dir / "GAttacks.dbf", AttackFields(), attacks);
    // The leading :: picks the free loader. Without it the name would mean this member function.
    return gdtest::ErrorOf(
        [&] { m_holder->Tables().Set(kSlotAttacks, ::LoadAttacks(Path().c_str(), FreshEnv(), *m_holder)); });
}

void UnitFolder::LoadBuildings() {
    auto fields =
        FieldSpecs({"BUILD_ID:C:10", "CATEGORY:N:11", "NAME_TXT:C:10", "DESC_TXT:C:10", "REQUIRED:C:10",
                    "COST:C:29", "FRAME_1:N:3", "FRAME_2:N:3", "POS_X:N:4", "POS_Y:N:4", "POS_CX:N:4",
                    "POS_CY:N:4", "POS_Z:N:3", "PIC_1:C:8", "BRANCH:N:11", "LEVEL:N:2"});
    std::string unit = V<LBuildingCategory>("L_UNIT");
    std::string guild = V<LBuildingCategory>("L_GUILD");
    // The values carry no field names, so they must follow the order of `fields`. The guild leaves
    // BRANCH and LEVEL blank. The load is not wrapped in ErrorOf, so an exception goes straight to
    // the test.
    gdtest::WriteTable(m_dir / "GBuild.dbf", fields,
                       {{"G000BB0001", unit, kName, kDescription, kNone, kCost, "1", "2", "3", "4", "5", "6",
                         "7", "PIC1", V<LUnitBranch>("L_FIGHTER"), "2"},
                        {"G000BB0002", guild, kName, kDescription, kNone, kCost, "1", "2", "3", "4", "5", "6",
                         "7", "PIC2", "", ""}});
    m_holder->Tables().Set(kSlotBuildings,
                           LoadBuildingTypes(m_holder->Tables(), Path().c_str(), FreshEnv(), *m_holder));
}

// Replaces the whole table, so identifiers from an earlier call are gone.
void UnitFolder::SetRaces(const std::vector<const char*>& ids) {
    auto races = std::make_unique<CGlobalObjectTable>();
    for (const char* id : ids)
        races->Add(new BareRecord(id));
    m_holder->Tables().Set(kSlotRaces, std::move(races));
}

void UnitFolder::SetDynUpgrades(const std::vector<const char*>& ids) {
    auto upgrades = std::make_unique<CDynUpgradeTable>();
    for (const char* id : ids) {
        // Everything but the identifier keeps its default.
        CDynUpgrade::Data data;
        data.id = CNorvastID::FromString(id);
        upgrades->Append(std::make_unique<CDynUpgrade>(data));
    }
    m_holder->Tables().Set(kSlotDynUpgrades, std::move(upgrades));
}

std::string UnitFolder::LinkUnits() {
    return gdtest::ErrorOf([&] {
        // An empty units slot is passed over and looks the same as a successful pass, so a test
        // should check the result of LoadUnits first.
        if (CUnitTypeTable* units = m_holder->GetUnits()) units->LinkAll(*m_holder);
    });
}

} // namespace uttest
