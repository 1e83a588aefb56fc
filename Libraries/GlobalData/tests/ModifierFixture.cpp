#include "ModifierFixture.h"

#include "GlobalData/CTextTable.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"

#include <stdexcept>

namespace umtest {

GlobalsFolder::GlobalsFolder(const std::vector<std::pair<std::string, std::string>>& texts) {
    gdtest::WriteEnumTables(m_dir.Path());
    gdtest::WriteTextTable(m_dir / "TGlobal.dbf", texts);
}

std::vector<std::pair<std::string, std::string>> GlobalsFolder::DefaultTexts() {
    return {{"X000TA0001", "Stoneskin"},
            {"X000TA0002", "Swift feet"},
            {"X000TA0003", "Keen blade"},
            {"X000TA0004", "Frail"}};
}

IDBenvironment* GlobalsFolder::Env() {
    if (!m_env) m_env = gdtest::MakeEnv();
    return m_env.get();
}

CGlobalData& GlobalsFolder::Load() {
    m_holder = std::make_unique<CGlobalData>();
    b_s message;
    std::unique_ptr<CTextTable> texts = LoadTextTable("TGlobal.dbf", Path().c_str(), Env(), message);
    if (!texts) throw std::runtime_error(std::string("texts: ") + message.c_str());
    m_holder->Tables().Set(kSlotTexts, std::move(texts));
    for (int slot = kSlotFirstEnum; slot <= kSlotLastEnum; ++slot)
        m_holder->Tables().Set(slot, CreateEnumerationTable(slot, Path().c_str(), Env()));
    return *m_holder;
}

void FakeAttack::GetData(CAttackData& out) const {
    out = CAttackData();
    out.id = GetId();
    out.initiative = initiative;
    out.power = power;
    out.damage = damage;
    out.heal = heal;
    out.attackClass = attackClass;
    out.source = source;
    out.reach = reach;
    out.level = level;
    out.altAttack = altAttack;
}

IUsUnitExtension* FakeUnitType::Cast(EUsView view) {
    if (view == EUsView::kSoldier && soldier) return static_cast<IUsSoldier*>(this);
    if (view == EUsView::kStackLeader && leader) return static_cast<IUsStackLeader*>(this);
    return nullptr;
}

const LImmuneCat& FakeUnitType::GetImmunityByClass(const LAttackClass& attackClass) const {
    auto at = byClass.find(attackClass.GetValue());
    return at != byClass.end() ? at->second : LImmuneCat::L_NOTIMMUNE;
}

const LImmuneCat& FakeUnitType::GetImmunityBySource(const LAttackSource& source) const {
    auto at = bySource.find(source.GetValue());
    return at != bySource.end() ? at->second : LImmuneCat::L_NOTIMMUNE;
}

bool FakeUnitType::CanMoveOn(const LGroundCategory& ground) const {
    for (const LGroundCategory& g : grounds)
        if (g == ground) return true;
    return false;
}

bool FakeUnitType::HasAbility(const LLeaderAbility& ability) const {
    for (const LLeaderAbility& a : abilities)
        if (a == ability) return true;
    return false;
}

} // namespace umtest
