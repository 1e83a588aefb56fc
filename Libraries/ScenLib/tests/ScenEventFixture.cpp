/*
 * Supplies event conditions and effects whose fields hold chosen values, together with the ids
 * those values name. CondKindCases returns a table in which an entry's make builds a condition
 * through CondOf and its ids list what that condition refers to. The small Cond functions feed
 * both sides of an entry, so the value set and the value expected stay the same. FillEffect works
 * the other way round: the caller creates the effect, and the function finds its class and writes
 * the fields in place.
 */
#include "ScenEventFixture.h"

#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/ScenIdTypes.h"

namespace scentest {

// The counters of these ids differ from one object kind to the next (location 3, city 2, stack 4,
// template 1, ruin 5, site 6), so an id read into the wrong field differs in its counter as well
// as in its type.
CNorvastID CondLoc() {
    return ObjectId(kIdTypeLocation, 3);
}
CNorvastID CondCity() {
    return ObjectId(kIdTypeFortification, 2);
}
CNorvastID CondStack() {
    return ObjectId(kIdTypeStack, 4);
}
CNorvastID CondTemplate() {
    return ObjectId(kIdTypeStackTemplate, 1);
}
CNorvastID CondPlayer(int counter) {
    return ObjectId(kIdTypePlayer, counter);
}
CNorvastID CondRuin() {
    return ObjectId(kIdTypeRuin, 5);
}
CNorvastID CondSite() {
    return ObjectId(kIdTypeSite, 6);
}

// Nothing is built until a caller runs make, and a second call gives a second, independent
// condition. The ids stand in the order in which the lambda sets them; a setter added to a lambda
// needs its id added to the list too.
std::vector<CondKindCase> CondKindCases() {
    // The outer lambdas capture this by value because they are stored in the table and run after
    // this function has returned. The inner ones may capture by reference, since CondOf calls them
    // before it returns.
    const CNorvastID item = Gid(kSpecialItem);
    return {
        {"frequency", [] { return CondOf<CNorCondFrequency>([](auto& c) { c.SetFrequency(7); }); }, {}},
        {"location",
         [] { return CondOf<CNorCondLocation>([](auto& c) { c.SetLocation(CondLoc()); }); },
         {CondLoc()}},
        {"enter city",
         [] { return CondOf<CNorCondEnterCity>([](auto& c) { c.SetCity(CondCity()); }); },
         {CondCity()}},
        {"own city",
         [] { return CondOf<CNorCondOwnCity>([](auto& c) { c.SetCity(CondCity()); }); },
         {CondCity()}},
        {"kill stack",
         [] { return CondOf<CNorCondKillStack>([](auto& c) { c.SetStack(CondStack()); }); },
         {CondStack()}},
        {"own item",
         [item] { return CondOf<CNorCondOwnItem>([&](auto& c) { c.SetItemType(item); }); },
         {item}},
        {"leader own item",
         [item] {
             return CondOf<CNorCondLeaderOwnItem>([&](auto& c) {
                 c.SetItemType(item);
                 // SetStack takes a stack template's id here, not a stack's, and so does the
                 // "stack exists" entry; the kill and leader entries use CondStack instead.
                 c.SetStack(CondTemplate());
             });
         },
         {item, CondTemplate()}},
        {"diplomacy",
         [] {
             return CondOf<CNorCondDiplomacy>([](auto& c) {
                 c.SetPlayers(CondPlayer(1), CondPlayer(2));
                 // The check runs inside make, so a refused value is reported in the test that
                 // builds the condition, not while the table is being put together.
                 EXPECT_TRUE(c.SetDiplomacy(-40));
             });
         },
         {CondPlayer(1), CondPlayer(2)}},
        {"alliance",
         [] { return CondOf<CNorCondAlliance>([](auto& c) { c.SetPlayers(CondPlayer(2), CondPlayer(3)); }); },
         {CondPlayer(2), CondPlayer(3)}},
        {"loot ruin",
         [] { return CondOf<CNorCondLootRuin>([](auto& c) { c.SetRuin(CondRuin()); }); },
         {CondRuin()}},
        {"transform land",
         [] { return CondOf<CNorCondTerraform>([](auto& c) { EXPECT_TRUE(c.SetLandPercent(100)); }); },
         {}},
        {"visit site",
         [] { return CondOf<CNorCondVisitSite>([](auto& c) { c.SetSite(CondSite()); }); },
         {CondSite()}},
        {"leader to zone",
         [] {
             return CondOf<CNorCondLeaderToZone>([](auto& c) {
                 c.SetStack(CondStack());
                 c.SetLocation(CondLoc());
             });
         },
         {CondStack(), CondLoc()}},
        // The city left empty: the empty id is one of the ids it names.
        {"leader to city",
         [] { return CondOf<CNorCondLeaderToCity>([](auto& c) { c.SetStack(CondStack()); }); },
         {CondStack(), CNorvastID()}},
        {"item to location",
         [item] {
             return CondOf<CNorCondItemToLocation>([&](auto& c) {
                 c.SetItemType(item);
                 c.SetLocation(CondLoc());
             });
         },
         {item, CondLoc()}},
        {"stack exists",
         [] {
             return CondOf<CNorCondStackExists>([](auto& c) {
                 c.SetStack(CondTemplate());
                 c.SetMiscInt(1);
             });
         },
         {CondTemplate()}},
    };
}

CNorvastID EventOf(int counter) {
    return ObjectId(kIdTypeEvent, counter);
}

// The built-in categories in table order.
std::vector<LEventEffectCategory> AllEffectCategories() {
    using L = LEventEffectCategory;
    // The twenty-one entries match the branches of FillEffect one for one and in the same order. A
    // new category needs an entry here and a branch there.
    return {L::L_WIN,          L::L_CREATE_STACK,     L::L_CAST_SPELL,  L::L_CAST_SPELL_MAP,
            L::L_CHANGE_OWNER, L::L_CHANGE_ORDER,     L::L_MOVE_BESIDE, L::L_BATTLE,
            L::L_ENABLE_EVENT, L::L_GIVE_SPELL,       L::L_GIVE_ITEM,   L::L_MOVE_STACK,
            L::L_ALLY,         L::L_DIPLOMACY,        L::L_UNFOG,       L::L_REMOVE_MOUNTAIN,
            L::L_REMOVE_LMARK, L::L_CHANGE_OBJECTIVE, L::L_POPUP,       L::L_DESTROY_ITEM,
            L::L_REMOVE_STACK};
}

// Ids for the fields; none of them is the initial value.
const CNorvastID kStackId = ObjectId(kIdTypeStack, 3);
// A const at namespace scope is private to its source file by default; the extern declarations in
// the header are what let the tests link to these, so that include has to stay. They are set by
// function calls at start-up, so the static initialisers of another source file must not rely on
// them.
const CNorvastID kTemplateId = ObjectId(kIdTypeStackTemplate, 4);
const CNorvastID kLocationId = ObjectId(kIdTypeLocation, 5);
const CNorvastID kLandmarkId = ObjectId(kIdTypeLandmark, 6);
const CNorvastID kOtherEvent = EventOf(7);

// Every field of the effect away from its initial value.
void FillEffect(CNorEvEffect& e) {
    // Two different players, so that an effect with two player fields shows when they are mixed
    // up.
    const CNorvastID p1 = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID p2 = PlayerIdsOf(kDwarfPlayer).player;
    // The first matching cast wins, so a class derived from another one in this chain must be
    // tested before its base. An effect that matches no branch is left as it was and no failure is
    // raised; a new class without a branch would therefore go through with its initial values.
    if (auto* w = dynamic_cast<CNorEffectWin*>(&e)) {
        w->winScenario = true;
        w->player = p2;
    } else if (auto* c = dynamic_cast<CNorEffectCreateStack*>(&e)) {
        c->stackTemplate = kTemplateId;
        c->location = kLocationId;
    } else if (auto* s = dynamic_cast<CNorEffectCastSpell*>(&e)) {
        s->spell = Gid(sample::kAttackSpell);
        s->player = p1;
    } else if (auto* m = dynamic_cast<CNorEffectCastSpellMap*>(&e)) {
        m->spell = Gid(sample::kBoostSpell);
        m->location = kLocationId;
        m->player = p2;
    } else if (auto* o = dynamic_cast<CNorEffectChangeOwner*>(&e)) {
        o->stack = kStackId;
        // The new owner is given as a sub-race id, not as a player id as in the other branches, so
        // the field is exercised with an id of another type.
        o->player = ObjectId(kIdTypeSubRace, 2);
        o->firstOnly = true;
        o->playAnimation = true;
    } else if (auto* r = dynamic_cast<CNorEffectChangeOrder*>(&e)) {
        // Changing the order and removing a stack name a template, while the owner, beside, battle
        // and move branches name a stack; between them both id types pass through the stack
        // fields.
        r->stack = kTemplateId;
        r->orderTarget = kLocationId;
        r->firstOnly = true;
        r->order = LOrderCategory::L_MOVE_TO_LOCATION;
    } else if (auto* b = dynamic_cast<CNorEffectMoveBeside*>(&e)) {
        b->stack = kStackId;
    } else if (auto* t = dynamic_cast<CNorEffectBattle*>(&e)) {
        t->stack = kStackId;
        t->firstOnly = true;
    } else if (auto* v = dynamic_cast<CNorEffectEnableEvent*>(&e)) {
        v->event = kOtherEvent;
        // This flag and the popup's leftSide are set to false, the other flags to true. A value
        // equal to the initial one would hide a field that is lost on the way.
        v->enable = false;
    } else if (auto* g = dynamic_cast<CNorEffectGiveSpell*>(&e)) {
        g->spell = Gid(sample::kLowerSpell);
    } else if (auto* i = dynamic_cast<CNorEffectGiveItem*>(&e)) {
        i->giveTo = 2;
        i->itemType = Gid(sample::kBanner);
    } else if (auto* mv = dynamic_cast<CNorEffectMove*>(&e)) {
        mv->stack = kStackId;
        mv->location = kLocationId;
    } else if (auto* a = dynamic_cast<CNorEffectAlly*>(&e)) {
        a->player1 = p1;
        a->player2 = p2;
    } else if (auto* d = dynamic_cast<CNorEffectDiplomacy*>(&e)) {
        // The players are the other way round from the alliance branch, so both orders of the pair
        // occur.
        d->player1 = p2;
        d->player2 = p1;
        d->diplomacy.Set(-40);
    } else if (auto* u = dynamic_cast<CNorEffectUnfog*>(&e)) {
        u->location = kLocationId;
        // The dwarf is put before the human on purpose: a list that was sorted on the way would
        // come back in a different order from the one given.
        u->players = {p2, p1};
    } else if (auto* mt = dynamic_cast<CNorEffectMountain*>(&e)) {
        mt->location = kLocationId;
    } else if (auto* l = dynamic_cast<CNorEffectRmvLMark*>(&e)) {
        l->landmark = kLandmarkId;
    } else if (auto* ob = dynamic_cast<CNorEffectObjective*>(&e)) {
        ob->SetText("Hold the ford");
    } else if (auto* pp = dynamic_cast<CNorEffectPopup*>(&e)) {
        // The four names after the text differ from one another, so that music and sound, or the
        // two images, cannot be exchanged unnoticed.
        pp->SetText("The bridge falls");
        pp->music = "march.mp3";
        pp->sound = "crash.wav";
        pp->image = "bridge";
        pp->image2 = "river";
        pp->leftSide = false;
        pp->showMode = kPopupShowAffected;
    } else if (auto* x = dynamic_cast<CNorEffectDestroyItem*>(&e)) {
        x->itemType = Gid(sample::kScroll);
        x->triggerOnly = true;
    } else if (auto* rs = dynamic_cast<CNorEffectRemoveStack*>(&e)) {
        rs->stack = kTemplateId;
        rs->firstOnly = true;
    }
}

} // namespace scentest
