/*
 * Assembles a racial leader from four parts and validates it in two stages. CheckRow tests what
 * the row alone can show, and Link compares the leader with its previous type, which needs the
 * units table. The data constructor skips CheckRow, and GetData fills the same structure it takes.
 */
#include "GlobalData/TUsRacialLeader.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/UnitTypeChecks.h"

TUsRacialLeader::TUsRacialLeader(CDBTable& table, const CUnitSubTables& subTables, const CGlobalData& holder)
    : TUsUnitImpl(table, holder),
      TUsSoldierImpl(table, subTables.sourceImmunities, subTables.classImmunities, holder),
      TUsStackLeaderImpl(table, subTables.moveAbilities, subTables.leaderAbilities, holder),
      TUsLeaderImpl(table, holder) {
    CheckRow(table);
}

TUsRacialLeader::TUsRacialLeader(const TUsRacialLeaderData& data)
    : TUsUnitImpl(data.unit), TUsSoldierImpl(data.soldier), TUsStackLeaderImpl(data.stackLeader),
      TUsLeaderImpl(data.leader) {}

TUsRacialLeader::~TUsRacialLeader() = default;

void TUsRacialLeader::CheckRow(const CDBTable&) const {
    const CNorvastID& unit = GetId();
    CheckUnitRace(*this, unit);
    if (!(GetBranch() == LUnitBranch::L_HERO)) ThrowUnitBranch(GetBranch(), unit);
    int level = GetLevel();
    CheckUnitLevel(level, kLeaderLevelMin, kLeaderLevelMax, unit);
    // Level and previous id must agree: level 1 has no previous type, and a level 2 leader must
    // name one.
    if (level != 1 && GetPrevId().IsEmpty()) ThrowUnitError(kUnitErrorMissingPrevious, unit);
    if (level == 1 && !GetPrevId().IsEmpty()) ThrowUnitError(kUnitErrorInvalidPrevious, unit);
}

// A view not listed gives null; asking a racial leader for kNoble does, for instance.
IUsUnitExtension* TUsRacialLeader::Cast(EUsView view) {
    switch (view) {
    case EUsView::kGlobal:
        return UnitViewOf<IUsGlobal>(this);
    case EUsView::kSoldier:
        return UnitViewOf<IUsSoldier>(this);
    case EUsView::kLeader:
        return UnitViewOf<IUsLeader>(this);
    case EUsView::kStackLeader:
        return UnitViewOf<IUsStackLeader>(this);
    default:
        return nullptr;
    }
}

void TUsRacialLeader::Link(const CGlobalData& holder) {
    // Both parts have a Link of their own, so the calls must be qualified.
    TUsSoldierImpl::Link(holder);
    TUsLeaderImpl::Link(holder);
    const CNorvastID& unit = GetId();
    // A big leader with leadership 1 throws and with 2 passes; small leaders are not tested.
    if (!IsSizeSmall() && GetLeadership() < 2) {
        char text[CNorvastID::kTextSize];
        ThrowDbFormatted("Leader: Invalid leadership '%d' for unit '%s'", GetLeadership(),
                         unit.ToString(text));
    }
    // Level 1 starts the chain, so there is no previous type to compare with.
    if (GetLevel() == 1) return;
    // An upgrade goes up one level, keeps every leader ability and never loses leadership.
    const CUnitTypeTable* units = holder.GetUnits();
    // This is stricter than the leader part's check: a noble offers the leader and stack leader
    // views but is not a TUsRacialLeader, so the cast gives null and the link fails.
    const auto* previous = dynamic_cast<const TUsRacialLeader*>(units ? units->Find(GetPrevId()) : nullptr);
    if (!previous || previous->GetLevel() != GetLevel() - 1) ThrowUnitError(kUnitErrorInvalidPrevious, unit);
    // Without an ability table this comparison is skipped, but the leadership one below still
    // runs.
    if (const LLeaderAbilityTable* abilities = holder.GetLeaderAbilityTable()) {
        for (const auto* row = abilities->Begin(); row != abilities->End(); ++row) {
            LLeaderAbility ability(abilities, row->value);
            // Only a loss is refused; an upgrade may add abilities.
            if (previous->HasAbility(ability) && !HasAbility(ability))
                ThrowUnitError(kUnitErrorInvalidPrevious, unit);
        }
    }
    // Equal leadership passes: going from 3 to 3 or 4 is accepted, from 3 to 2 throws.
    if (previous->GetLeadership() > GetLeadership()) ThrowUnitError(kUnitErrorInvalidPrevious, unit);
}

void TUsRacialLeader::GetData(TUsRacialLeaderData& out) const {
    TUsUnitImpl::GetData(out.unit);
    TUsSoldierImpl::GetData(out.soldier);
    TUsStackLeaderImpl::GetData(out.stackLeader);
    TUsLeaderImpl::GetData(out.leader);
}
