/*
 * Turns the record of one scenario event effect into the game effects that carry it out.
 * CreateEffectResult picks a result class by the category of the record, and that class keeps a
 * reference to the record. Its Apply reads the record and the const map, then pushes new effect
 * objects onto the caller's list, so the order of the pushes is the order in which the steps are
 * queued. If something the effect needs is missing, Apply leaves the list as it was. Only the cast
 * on the triggering stack and the battle return a message in such a case; the other results return
 * an empty string.
 */
#include "Server/EventMgr/EventEffectResults.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TStrategicSpell.h"
#include "Interface/InterfText.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CEffectAlliance.h"
#include "Server/CEffectBattle.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectCreateStack.h"
#include "Server/CEffectDiploRelation.h"
#include "Server/CEffectEnableEvent.h"
#include "Server/CEffectItem.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectMountain.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectPopup.h"
#include "Server/CEffectRemoveSpell.h"
#include "Server/CEffectSpell.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/CEffectWin.h"
#include "Server/EventMgr/EffectList.h"

#include <type_traits>
#include <vector>

namespace {

// A lasting spell is ended up to this turn: every spell the player cast.
constexpr int32_t kResultAllSpellTurns = 9999;

// Null when there is no global data or it holds no variables; the diplomacy results then push
// nothing.
const GlobalVariables* ResultRuleVariables() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

// The id names a stack that does not exist: the subject of a stack-or-template field is gone.
bool ResultStackIsGone(const INorvastObjectMap& map, const CNorvastID& subject) {
    // An id of another type gives false, so a template passes this test without being looked up.
    return subject.GetType() == kIdTypeStack && !GetStack(&map, subject);
}

// A field that holds a stack or a stack template names one of them (a stack may be gone).
bool ResultIsStackOrTemplateId(const CNorvastID& subject) {
    // Looks at the type of the id and not at the map. Results that need an existing stack also
    // call ResultStackIsGone.
    return !subject.IsEmpty() &&
           (subject.GetType() == kIdTypeStack || subject.GetType() == kIdTypeStackTemplate);
}

// `point` is written only on success, so callers must test the result before they use it.
bool ResultLocationPoint(const INorvastObjectMap& map, const CNorvastID& location, CKyPoint& point) {
    const CNorLocation* found = GetLocation(&map, location);
    if (!found) return false;
    point = found->GetPosition();
    return true;
}

// A missing text reads as an empty one.
std::string ResultText(const char* text) {
    // Building a std::string from a null pointer is undefined behaviour, so null has to be caught
    // first.
    return text ? text : "";
}

// The whole-map spells, summons and unfogging act for a player; the others for nobody.
bool ResultSpellActsForCaster(const TStrategicSpell& spell) {
    // Decides whether a caster is handed to the spell builder. For a spell outside these three
    // groups the caster id stays empty, even if the record names a player.
    return spell.IsWholeMap() || spell.GetCategory() == LSpellCategory::L_SUMMON ||
           spell.GetCategory() == LSpellCategory::L_UNFOG;
}

// The two players and the present previous relation of their races; false when either is missing.
bool ResultPlayerPair(const INorvastObjectMap& map, const CNorvastID& a, const CNorvastID& b,
                      int32_t& previous) {
    const CNorPlayer* first = GetPlayer(&map, a);
    const CNorPlayer* second = GetPlayer(&map, b);
    if (!first || !second) return false;
    const CNorDiplomacy* diplomacy = GetDiplomacy(&map);
    // A map without a diplomacy object is no failure: the pair still counts as found, with 0 as
    // its previous relation.
    previous =
        diplomacy ? diplomacy->GetPreviousRelation(first->GetRaceCategory(), second->GetRaceCategory()) : 0;
    return true;
}

// Holds what the results share: the typed record and the default answer that later events may go
// on. Derived classes inherit the constructor, except the two spell casts, which also take a
// builder.
template <class Record>
class CEffectResultBase : public IEffectResult {
public:
    explicit CEffectResultBase(const Record& record) : m_record(record) {}
    bool StopsEvents() const override { return false; }

protected:
    // A reference, not a copy: the record must outlive the result made from it.
    const Record& m_record;
};

// Pushes one spell removal per player and then the win effect, whether or not the record names a
// winner.
class CEffectResultWin : public CEffectResultBase<CNorEffectWin> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        // The walk has no neutral filter, unlike the popup to all players, so a neutral player
        // gets a removal too.
        for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next())
            effects.Push(new CEffectRemoveSpell(*it.GetId(), kResultAllSpellTurns));
        // The winner is passed on only if the record both ends in a win and names a player. With
        // winScenario false and a player set, the effect still goes out, but with an empty id.
        const bool wins = m_record.winScenario && !m_record.player.IsEmpty();
        effects.Push(new CEffectWin(wins ? m_record.player : CNorvastID()));
        return {};
    }
};

// Builds a stack from a template at the position of a location. Owner, leader, units, order and
// facing come from the template; the record gives only the template and the place.
class CEffectResultCreateStack : public CEffectResultBase<CNorEffectCreateStack> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        const CNorStackTemplate* made = GetStackTemplate(&map, m_record.stackTemplate);
        CKyPoint point;
        // Both lookups come before the first push, so a missing template or location cannot leave
        // a fog effect without its stack.
        if (!made || !ResultLocationPoint(map, m_record.location, point)) return {};
        const CGlobalData* globals = GlobalDataGet();
        // The leader's unit type is needed only for its scout value. If the global data, the type
        // or its stack leader interface is missing, the range falls back to 0 and the stack is
        // still made.
        const IUsUnit* leaderType =
            globals && globals->GetUnits() ? globals->GetUnits()->Find(made->GetLeader()) : nullptr;
        const IUsStackLeader* leader = leaderType ? QueryIUsStackLeader(leaderType) : nullptr;
        // Queued ahead of the creation, so the fog around the point is handled for the owner
        // before the stack appears there.
        effects.Push(new CEffectFog(made->GetOwner(), point, CNorvastID(), leader ? leader->GetScout() : 0,
                                    true, false));
        CEffectCreateStack::UnitTypes types;
        // Positions are copied one for one, so the index in `types` is the position in the
        // template.
        for (int32_t place = 0; place < CEffectCreateStack::kPositions; ++place)
            types[size_t(place)] = made->GetUnitAtPosition(place);
        // A facing of -1 is passed when the template does not ask for its own facing to be used.
        effects.Push(new CEffectCreateStack(made->GetOwner(), made->GetSubRace(), made->GetLeader(), types,
                                            m_record.stackTemplate, made->GetOrderTarget(), made->GetOrder(),
                                            point, made->GetTemplateName().c_str(),
                                            made->GetUseFacing() ? made->GetFacing() : -1, true));
        return {};
    }
};

// Casts the spell at the position of the triggering stack. The effects themselves come from the
// builder, which receives the list to fill.
class CEffectResultCastSpell : public CEffectResultBase<CNorEffectCastSpell> {
public:
    CEffectResultCastSpell(const CNorEffectCastSpell& record, const EventSpellCastBuilder& castSpell)
        : CEffectResultBase(record), m_castSpell(castSpell) {}
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&,
                      const CNorvastID& triggerer, const CNorvastID&) override {
        const CNorStack* stack = triggerer.IsEmpty() ? nullptr : GetStack(&map, triggerer);
        // This is the one failure here that returns a message; an unknown or unsuitable spell ends
        // with an empty string.
        if (!stack) return InterfText(CNorvastID::FromString("X005TA0686"));
        const TStrategicSpell* spell = FindStrategicSpell(m_record.spell);
        // Whole-map spells are turned away here, so only summons and unfogging reach the choice of
        // a caster below.
        if (!spell || spell->IsWholeMap()) return {};
        CNorvastID caster;
        if (ResultSpellActsForCaster(*spell)) {
            caster = m_record.player;
            // The player of the record goes first and the owner of the triggering stack is the
            // fallback. The neutral test covers the fallback only: a summon with no player in the
            // record, triggered by a neutral stack, is not cast.
            if (caster.IsEmpty()) {
                caster = stack->GetOwner();
                if (IsNeutralPlayer(caster, &map)) return {};
            }
        }
        // The builder may be unset; nothing is cast then, and the result is still an empty string.
        if (m_castSpell) m_castSpell(map, effects, caster, m_record.spell, GetStackPosition(&map, triggerer));
        return {};
    }

private:
    // Kept as a member of its own, while the record is only referred to.
    EventSpellCastBuilder m_castSpell;
};

// Casts at a location, so no triggering stack is needed and whole-map spells are allowed.
class CEffectResultCastSpellMap : public CEffectResultBase<CNorEffectCastSpellMap> {
public:
    CEffectResultCastSpellMap(const CNorEffectCastSpellMap& record, const EventSpellCastBuilder& castSpell)
        : CEffectResultBase(record), m_castSpell(castSpell) {}
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        const TStrategicSpell* spell = FindStrategicSpell(m_record.spell);
        CKyPoint point;
        if (!spell || !ResultLocationPoint(map, m_record.location, point)) return {};
        // There is no fallback as in the cast on a stack: if the spell acts for a player and the
        // record names none, the builder gets an empty caster.
        const CNorvastID caster = ResultSpellActsForCaster(*spell) ? m_record.player : CNorvastID();
        if (m_castSpell) m_castSpell(map, effects, caster, m_record.spell, point);
        return {};
    }

private:
    EventSpellCastBuilder m_castSpell;
};

// Hands a stack, or the stacks of a template, to a new owner. The owner and the subrace are always
// passed as a pair from one source: the triggering stack or the subrace in the record.
class CEffectResultChangeOwner : public CEffectResultBase<CNorEffectChangeOwner> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&,
                      const CNorvastID& triggerer, const CNorvastID&) override {
        CNorvastID owner, subRace;
        // Tests only the type of the id; a stack that is gone is not filtered out at this point.
        if (!ResultIsStackOrTemplateId(m_record.stack)) return {};
        // With no target in the record, the new owner is that of the triggering stack, so without
        // such a stack there is nobody to give to.
        if (m_record.player.IsEmpty()) {
            const CNorStack* stack = triggerer.IsEmpty() ? nullptr : GetStack(&map, triggerer);
            if (!stack) return {};
            owner = stack->GetOwner();
            subRace = stack->GetSubRace();
        } else {
            // The `player` field of this record holds the id of a subrace, not of a player. The
            // owner is read from that subrace, and an object of another class makes the cast null
            // and ends the effect.
            const auto* found = dynamic_cast<const CNorSubRace*>(map.FindObject(m_record.player));
            if (!found) return {};
            owner = found->GetPlayer();
            subRace = m_record.player;
        }
        effects.Push(new CEffectChangeOwner(m_record.stack, owner, subRace, m_record.playAnimation,
                                            m_record.firstOnly));
        return {};
    }
};

// Passes the order and its target on as they stand in the record; the map is not consulted, so
// neither the stack nor the target is checked for existence.
class CEffectResultChangeOrder : public CEffectResultBase<CNorEffectChangeOrder> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap&, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        if (!ResultIsStackOrTemplateId(m_record.stack)) return {};
        effects.Push(
            new CEffectChangeOrder(m_record.stack, m_record.order, m_record.orderTarget, m_record.firstOnly));
        return {};
    }
};

// Sends the stack to the triggering stack.
class CEffectResultMoveBeside : public CEffectResultBase<CNorEffectMoveBeside> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&,
                      const CNorvastID& triggerer, const CNorvastID&) override {
        // A template id goes through, while a stack id must name a stack that still exists.
        if (!ResultIsStackOrTemplateId(m_record.stack) || ResultStackIsGone(map, m_record.stack)) return {};
        if (triggerer.IsEmpty() || !GetStack(&map, triggerer)) return {};
        // The destination given is the triggerer's own cell; no neighbouring cell is chosen here.
        effects.Push(new CEffectMove(m_record.stack, GetStackPosition(&map, triggerer), 0, 0, 0));
        return {};
    }
};

// Moves the stack of the record to the triggering stack and makes it fight there. The roles are
// fixed: the record's stack attacks and the triggerer is the target.
class CEffectResultBattle : public CEffectResultBase<CNorEffectBattle> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&,
                      const CNorvastID& triggerer, const CNorvastID&) override {
        const CNorStack* target = triggerer.IsEmpty() ? nullptr : GetStack(&map, triggerer);
        if (!target) return InterfText(CNorvastID::FromString("X005TA0687"));
        // A battle needs one particular stack, so a template id, which the move and owner effects
        // accept, is refused here.
        if (m_record.stack.GetType() != kIdTypeStack) return "No template instance found";
        const CNorStack* attacker = GetStack(&map, m_record.stack);
        if (!attacker) return "Effect's stack no longer exists";
        // The move must be queued before the fight, so that the attacker is sent to the target
        // first.
        effects.Push(new CEffectMove(m_record.stack, GetStackPosition(&map, triggerer), 0, 0, 0));
        const CNorUnit* leader = GetUnit(&map, target->GetLeader());
        // A target led by an illusion is not fought: it is killed outright, with the attacker and
        // its owner given as the killers. If the leader unit cannot be found, the normal battle is
        // used.
        if (leader && CastToIUsIllusion(leader->GetType()))
            effects.Push(new CEffectKillStack(m_record.stack, attacker->GetOwner(), triggerer, false, false));
        else
            effects.Push(new CEffectBattle(m_record.stack, triggerer, false, false));
        return {};
    }
    // The answer is fixed for this kind and does not depend on Apply: it stays true even when
    // Apply returned a message and queued no battle.
    bool StopsEvents() const override { return true; }
};

// Serves both switching on and switching off, as the record's flag is passed through.
class CEffectResultEnableEvent : public CEffectResultBase<CNorEffectEnableEvent> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        // An event id that names nothing on the map is skipped without a message.
        if (GetEvent(&map, m_record.event))
            effects.Push(new CEffectEnableEvent(m_record.event, m_record.enable, true));
        return {};
    }
};

// The player for whom the event fired learns the spell.
class CEffectResultGiveSpell : public CEffectResultBase<CNorEffectGiveSpell> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                      const CNorvastID&, const CNorvastID&) override {
        // Both the player and the spell must be found before anything is pushed.
        if (!GetPlayer(&map, player) || !FindStrategicSpell(m_record.spell)) return {};
        effects.Push(new CEffectGiveSpell(player, m_record.spell));
        return {};
    }
};

// Gives one item of the record's type to the triggering stack, the playing player or a capital.
class CEffectResultGiveItem : public CEffectResultBase<CNorEffectGiveItem> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                      const CNorvastID& triggerer, const CNorvastID& playing) override {
        // The first choice is the triggering stack; without one it is the `playing` id.
        CNorvastID receiver = triggerer.IsEmpty() ? playing : triggerer;
        // The capital of `player` replaces the receiver when there is none yet or giveTo is 1. If
        // no capital is found, the earlier choice stands: with giveTo 1 and a triggering stack,
        // the stack gets the item.
        if (receiver.IsEmpty() || m_record.giveTo == 1)
            if (const CFortification* capital = GetPlayerCapital(player, &map)) receiver = capital->GetId();
        // Still empty only if there was no triggerer, no playing id and no capital; the item is
        // then not given.
        if (!receiver.IsEmpty()) effects.Push(new CEffectGiveItem(receiver, m_record.itemType));
        return {};
    }
};

class CEffectResultMove : public CEffectResultBase<CNorEffectMove> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        CKyPoint point;
        // The location comes last in the chain, and the code gets past this test only if it was
        // found, so `point` is always filled below.
        if (!ResultIsStackOrTemplateId(m_record.stack) || ResultStackIsGone(map, m_record.stack) ||
            !ResultLocationPoint(map, m_record.location, point))
            return {};
        effects.Push(new CEffectMove(m_record.stack, point, 0, 0, 0));
        return {};
    }
};

// Makes two players allies, which takes two effects: a relation at the peace value and the
// alliance itself.
class CEffectResultAlly : public CEffectResultBase<CNorEffectAlly> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        int32_t previous = 0;
        const GlobalVariables* variables = ResultRuleVariables();
        if (!variables || !ResultPlayerPair(map, m_record.player1, m_record.player2, previous)) return {};
        // The relation is queued before the alliance; the diplomacy result, which may break an
        // alliance, uses the reverse order.
        effects.Push(new CEffectDiploRelation(m_record.player1, m_record.player2, previous,
                                              variables->DiplomacyPeace()));
        effects.Push(new CEffectChangeAlliance(m_record.player1, m_record.player2, true, true));
        return {};
    }
};

// Sets the relation of two players to the value in the record and, if that is low enough, ends
// their alliance.
class CEffectResultDiplomacy : public CEffectResultBase<CNorEffectDiplomacy> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        int32_t previous = 0;
        const GlobalVariables* variables = ResultRuleVariables();
        if (!variables || !ResultPlayerPair(map, m_record.player1, m_record.player2, previous)) return {};
        const int32_t relation = m_record.diplomacy.Get();
        // The neutral value itself counts as low. If it were 50, a relation of 50 would break the
        // alliance first and one of 51 would leave it alone.
        if (relation <= variables->DiplomacyNeutral())
            effects.Push(new CEffectChangeAlliance(m_record.player1, m_record.player2, false, true));
        effects.Push(new CEffectDiploRelation(m_record.player1, m_record.player2, previous, relation));
        return {};
    }
};

// Lifts the fog around a location for a list of players, with one effect for each.
class CEffectResultUnfog : public CEffectResultBase<CNorEffectUnfog> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        const CNorLocation* location = GetLocation(&map, m_record.location);
        if (!location) return {};
        // Ids without a player on the map are skipped and the rest are still served. The range is
        // one more than the location's radius, so radius 0 gives 1 and radius 3 gives 4.
        for (const CNorvastID& player : m_record.players)
            if (GetPlayer(&map, player))
                effects.Push(new CEffectFog(player, location->GetPosition(), CNorvastID(),
                                            location->GetRadius() + 1, true, false));
        return {};
    }
};

class CEffectResultMountain : public CEffectResultBase<CNorEffectMountain> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        // The location is checked first because the rectangle is derived from its id.
        if (GetLocation(&map, m_record.location))
            effects.Push(new CEffectMountain(GetLocationRect(&map, m_record.location)));
        return {};
    }
};

class CEffectResultRmvLMark : public CEffectResultBase<CNorEffectRmvLMark> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        if (GetLandmark(&map, m_record.landmark)) effects.Push(new CEffectRmvLMark(m_record.landmark));
        return {};
    }
};

// Has no precondition: the effect is always pushed, and a missing text makes the objective empty.
class CEffectResultObjective : public CEffectResultBase<CNorEffectObjective> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap&, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        effects.Push(new CEffectObjective(ResultText(m_record.GetText())));
        return {};
    }
};

// Works in two steps: the show mode picks the candidate receivers, then one shared filter decides
// who really gets the popup.
class CEffectResultPopup : public CEffectResultBase<CNorEffectPopup> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                      const CNorvastID&, const CNorvastID&) override {
        std::vector<CNorvastID> receivers;
        // A show mode outside these three leaves the list empty, so nobody sees the popup.
        if (m_record.showMode == kPopupShowTriggering) {
            receivers.push_back(player);
        } else if (m_record.showMode == kPopupShowAll) {
            for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next())
                if (!IsNeutralPlayer(*it.GetId(), &map)) receivers.push_back(*it.GetId());
        } else if (m_record.showMode == kPopupShowAffected) {
            // Takes the races of the event that owns this effect. Neutral races and races nobody
            // plays on this map are left out; if the event is gone, there are no receivers.
            if (const CNorEvent* event = GetEvent(&map, m_record.GetEventId()))
                for (const LRaceCategory& race : event->GetRaces())
                    if (!IsNeutralRace(race))
                        if (const CNorPlayer* found = FindPlayerByRace(race, &map))
                            receivers.push_back(found->GetId());
        }
        // Built once and passed for each receiver. The values are matched by position and the
        // first five are all strings, so the compiler would not notice two of them being swapped.
        const PopupContent content{ResultText(m_record.GetText()),   ResultText(m_record.GetImage()),
                                   ResultText(m_record.GetImage2()), ResultText(m_record.GetMusic()),
                                   ResultText(m_record.GetSound()),  m_record.leftSide};
        // This filter applies to every show mode: a captured player gets no popup, not even the
        // one for whom the event fired.
        for (const CNorvastID& receiver : receivers) {
            const CNorPlayer* found = GetPlayer(&map, receiver);
            if (found && !found->IsCaptured())
                effects.Push(
                    new CEffectPopup(receiver, m_record.GetEventId(), m_record.GetNumber(), content));
        }
        return {};
    }
};

// Destroys the items of one type, either on the triggering stack alone or across the whole map.
class CEffectResultDestroyItem : public CEffectResultBase<CNorEffectDestroyItem> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&,
                      const CNorvastID& triggerer, const CNorvastID&) override {
        // Both branches and IsOfType rely on a type being set, so an empty one ends the effect
        // here.
        if (m_record.itemType.IsEmpty()) return {};
        if (m_record.triggerOnly) {
            const CNorStack* stack = triggerer.IsEmpty() ? nullptr : GetStack(&map, triggerer);
            if (!stack) return {};
            // Equipped items and the inventory are read separately, so both have to be searched.
            // Empty slots need no test here because IsOfType rejects an empty id.
            for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
                PushIfOfType(map, effects, triggerer, stack->GetEquippedItem(slot));
            for (const CNorvastID& item : stack->GetInventory().GetItems())
                PushIfOfType(map, effects, triggerer, item);
            return {};
        }
        // The holders are looked up in one walk, and only for the items of the type.
        std::vector<CNorvastID> items;
        for (iterator_omap it(&map, kIdTypeItem); !it.IsEnd(); it.Next())
            if (IsOfType(map, *it.GetId())) items.push_back(*it.GetId());
        // Leaves before the holder index is built, which would be wasted work with no item to look
        // up.
        if (items.empty()) return {};
        const ItemHolderIndex holders(&map);
        // Items were collected first, and each is now paired with the id of its holder, which the
        // effect needs besides the item.
        for (const CNorvastID& item : items)
            effects.Push(new CEffectDestroyItem(holders.Find(item).GetHolderId(), item));
        return {};
    }

private:
    // False for an empty id and for an id whose item no longer exists, so callers may pass ids
    // straight from slots and lists.
    bool IsOfType(const INorvastObjectMap& map, const CNorvastID& item) const {
        const CNorItem* found = item.IsEmpty() ? nullptr : GetItem(&map, item);
        return found && found->GetItemType() == m_record.itemType;
    }
    void PushIfOfType(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& holder,
                      const CNorvastID& item) const {
        if (IsOfType(map, item)) effects.Push(new CEffectDestroyItem(holder, item));
    }
};

// Removes a stack by way of the kill effect, with no killing stack and the neutral player in the
// place of the killer's owner.
class CEffectResultRemoveStack : public CEffectResultBase<CNorEffectRemoveStack> {
public:
    using CEffectResultBase::CEffectResultBase;
    std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&, const CNorvastID&,
                      const CNorvastID&) override {
        const CNorPlayer* neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, &map);
        // The neutral player is needed as that owner, so on a map without one nothing is removed.
        if (!neutral || !ResultIsStackOrTemplateId(m_record.stack)) return {};
        effects.Push(
            new CEffectKillStack(CNorvastID(), neutral->GetId(), m_record.stack, true, m_record.firstOnly));
        return {};
    }
};

// Lets every row of the table be built by the same call, although only the spell casts take the
// builder.
template <class T, class R>
std::unique_ptr<IEffectResult> ResultMake(const R& record, const EventSpellCastBuilder& castSpell) {
    // Must be decided at compile time: with a plain `if`, the two-argument call would be compiled
    // for each class and fail for those that take only a record.
    if constexpr (std::is_constructible_v<T, const R&, const EventSpellCastBuilder&>)
        return std::make_unique<T>(record, castSpell);
    else
        return std::make_unique<T>(record);
}

// One row per effect kind: its constant, its record class and its result.
#define EVENT_EFFECT_RESULTS(X)                                                                              \
    X(L_WIN, CNorEffectWin, CEffectResultWin)                                                                \
    X(L_CREATE_STACK, CNorEffectCreateStack, CEffectResultCreateStack)                                       \
    X(L_CAST_SPELL, CNorEffectCastSpell, CEffectResultCastSpell)                                             \
    X(L_CAST_SPELL_MAP, CNorEffectCastSpellMap, CEffectResultCastSpellMap)                                   \
    X(L_CHANGE_OWNER, CNorEffectChangeOwner, CEffectResultChangeOwner)                                       \
    X(L_CHANGE_ORDER, CNorEffectChangeOrder, CEffectResultChangeOrder)                                       \
    X(L_MOVE_BESIDE, CNorEffectMoveBeside, CEffectResultMoveBeside)                                          \
    X(L_BATTLE, CNorEffectBattle, CEffectResultBattle)                                                       \
    X(L_ENABLE_EVENT, CNorEffectEnableEvent, CEffectResultEnableEvent)                                       \
    X(L_GIVE_SPELL, CNorEffectGiveSpell, CEffectResultGiveSpell)                                             \
    X(L_GIVE_ITEM, CNorEffectGiveItem, CEffectResultGiveItem)                                                \
    X(L_MOVE_STACK, CNorEffectMove, CEffectResultMove)                                                       \
    X(L_ALLY, CNorEffectAlly, CEffectResultAlly)                                                             \
    X(L_DIPLOMACY, CNorEffectDiplomacy, CEffectResultDiplomacy)                                              \
    X(L_UNFOG, CNorEffectUnfog, CEffectResultUnfog)                                                          \
    X(L_REMOVE_MOUNTAIN, CNorEffectMountain, CEffectResultMountain)                                          \
    X(L_REMOVE_LMARK, CNorEffectRmvLMark, CEffectResultRmvLMark)                                             \
    X(L_CHANGE_OBJECTIVE, CNorEffectObjective, CEffectResultObjective)                                       \
    X(L_POPUP, CNorEffectPopup, CEffectResultPopup)                                                          \
    X(L_DESTROY_ITEM, CNorEffectDestroyItem, CEffectResultDestroyItem)                                       \
    X(L_REMOVE_STACK, CNorEffectRemoveStack, CEffectResultRemoveStack)

} // namespace

// Null for an unresolved category, for a category without a row, and for a record whose class does
// not fit its category. Callers must test the result before they call Apply.
std::unique_ptr<IEffectResult> CreateEffectResult(const CNorEvEffect& record,
                                                  const EventSpellCastBuilder& castSpell) {
    const LEventEffectCategory& category = record.GetCategory();
    if (!category.IsResolved()) return nullptr;
// Each row becomes one `if` that returns when its category matches. A record of the wrong class
// therefore ends in null at once and is not tried against later rows.
#define EVENT_EFFECT_RESULT_ROW(constant, Record, Result)                                                    \
    if (category == LEventEffectCategory::constant) {                                                        \
        const auto* typed = dynamic_cast<const Record*>(&record);                                            \
        return typed ? ResultMake<Result>(*typed, castSpell) : nullptr;                                      \
    }
    // A new effect kind needs a row in the table above and a result class that ResultMake can
    // build; this function itself stays as it is.
    EVENT_EFFECT_RESULTS(EVENT_EFFECT_RESULT_ROW)
#undef EVENT_EFFECT_RESULT_ROW
    return nullptr;
}
