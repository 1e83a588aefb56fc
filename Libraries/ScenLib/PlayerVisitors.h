#pragma once
// The visitors that change a player, its known spells and its capital buildings, each with its
// wrapper. Every check first requires that the target is a player.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/b_s.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

class CNorPlayer;

// The common ground: the target player's identifier.
class CPlayerVisitor : public CScenarioVisitor {
public:
    CPlayerVisitor(const CNorvastID& player, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_player(player) {}

    const CNorvastID& GetPlayerId() const { return m_player; }

protected:
    // The target for reading or for change; null when it is no player.
    const CNorPlayer* FindPlayer() const;
    CNorPlayer* FindPlayerForChange();

    CNorvastID m_player;
};

// Sets BANK (which 0) or SPELL_BANK (which 1) to a valid amount.
class CVisitorChangePlayerBank : public CPlayerVisitor {
public:
    static constexpr int32_t kBank = 0;
    static constexpr int32_t kSpellBank = 1;

    CVisitorChangePlayerBank(const CNorvastID& player, const CCurrency& amount, int32_t which,
                             INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_amount(amount), m_which(which) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CCurrency m_amount;
    int32_t m_which;
};

// Makes the player human or a computer player and shares its gold and mana out again: a human
// keeps everything in BANK; a computer player keeps all gold and half of each mana in BANK and the
// other half (the larger one of an odd amount) in SPELL_BANK.
class CVisitorChangePlayerType : public CPlayerVisitor {
public:
    CVisitorChangePlayerType(const CNorvastID& player, bool human, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_human(human) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    bool m_human;
};

// Adds a spell of the global data the player does not know yet, then sets RESEAR_T.
class CVisitorPlayerAddKnownSpell : public CPlayerVisitor {
public:
    CVisitorPlayerAddKnownSpell(const CNorvastID& player, const CNorvastID& spell, int32_t turn,
                                INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_spell(spell), m_turn(turn) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_spell;
    int32_t m_turn;
};

// Gives the player the lord of its race and the category (L_WARRIOR, L_MAGE, L_DIPLOMAT).
class CVisitorPlayerChangeLord : public CPlayerVisitor {
public:
    CVisitorPlayerChangeLord(const CNorvastID& player, const LLordCategory& category, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_category(category) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID FindLord() const;

    LLordCategory m_category;
};

// Adds a building that no owned building shares a slot with; unless the turn is to be kept, sets
// CONSTR_T. A building type the global data lacks conflicts with nothing.
class CVisitorPlayerAddCapitalBuilding : public CPlayerVisitor {
public:
    CVisitorPlayerAddCapitalBuilding(const CNorvastID& player, const CNorvastID& building, int32_t turn,
                                     bool keepTurn, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_building(building), m_turn(turn), m_keepTurn(keepTurn) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_building;
    int32_t m_turn;
    bool m_keepTurn;
};

// Sets CONSTR_T.
class CVisitorPlayerChangeBuildingConstruction : public CPlayerVisitor {
public:
    CVisitorPlayerChangeBuildingConstruction(const CNorvastID& player, int32_t turn, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_turn(turn) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    int32_t m_turn;
};

// Removes an owned building. The check keeps the identifier of the buildings object it found;
// Apply changes that object, and answers true without change when it has gone since.
class CVisitorPlayerDelCapitalBuilding : public CPlayerVisitor {
public:
    CVisitorPlayerDelCapitalBuilding(const CNorvastID& player, const CNorvastID& building,
                                     INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_building(building) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_building;
};

// Sets NAME_TXT to the first 15 characters of the text.
class CVisitorPlayerChangeName : public CPlayerVisitor {
public:
    CVisitorPlayerChangeName(const CNorvastID& player, const char* text, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_text(text ? text : ""), m_null(!text) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    b_s m_text;
    bool m_null;
};

// Sets DESC_TXT.
class CVisitorPlayerChangeDescription : public CPlayerVisitor {
public:
    CVisitorPlayerChangeDescription(const CNorvastID& player, const char* text, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_text(text ? text : ""), m_null(!text) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    b_s m_text;
    bool m_null;
};

// Sets FACE. The check lets 0..4 pass and the player refuses 4.
class CVisitorPlayerChangeFace : public CPlayerVisitor {
public:
    CVisitorPlayerChangeFace(const CNorvastID& player, int32_t face, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_face(face) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    int32_t m_face;
};

// Adds a spy of a player of one of the four playable races. Refused for the player itself and for a
// fourth spy: saves carry three.
class CVisitorPlayerAddSpy : public CPlayerVisitor {
public:
    CVisitorPlayerAddSpy(const CNorvastID& player, const CNorvastID& spy, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_spy(spy) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_spy;
};

// Removes a spy; false when it was none.
class CVisitorPlayerDelSpy : public CPlayerVisitor {
public:
    CVisitorPlayerDelSpy(const CNorvastID& player, const CNorvastID& spy, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_spy(spy) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_spy;
};

// Sets QTY_BREAKS to a count of at least 0.
class CVisitorPlayerBrAlliance : public CPlayerVisitor {
public:
    CVisitorPlayerBrAlliance(const CNorvastID& player, int32_t count, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_count(count) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    int32_t m_count;
};

// Sets CAPT_BY to a captor that is a player; false when a captor is set already.
class CVisitorPlayerCapturedBy : public CPlayerVisitor {
public:
    CVisitorPlayerCapturedBy(const CNorvastID& player, const CNorvastID& captor, INorvastObjectMap* map)
        : CPlayerVisitor(player, map), m_captor(captor) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_captor;
};

// The wrappers: (target, arguments, object map, mode).
bool VisitorChangePlayerBank(const CNorvastID& player, const CCurrency& amount, INorvastObjectMap* map,
                             int mode);
bool VisitorChangePlayerSpellBank(const CNorvastID& player, const CCurrency& amount, INorvastObjectMap* map,
                                  int mode);
bool VisitorChangePlayerType(const CNorvastID& player, bool human, INorvastObjectMap* map, int mode);
bool VisitorPlayerAddSpy(const CNorvastID& player, const CNorvastID& spy, INorvastObjectMap* map, int mode);
bool VisitorPlayerDelSpy(const CNorvastID& player, const CNorvastID& spy, INorvastObjectMap* map, int mode);
bool VisitorPlayerAddKnownSpell(const CNorvastID& player, const CNorvastID& spell, int32_t turn,
                                INorvastObjectMap* map, int mode);
bool VisitorPlayerChangeLord(const CNorvastID& player, const LLordCategory& category, INorvastObjectMap* map,
                             int mode);
bool VisitorPlayerChangeBuildingConstruction(const CNorvastID& player, int32_t turn, INorvastObjectMap* map,
                                             int mode);
bool VisitorPlayerAddCapitalBuilding(const CNorvastID& player, const CNorvastID& building, int32_t turn,
                                     bool keepTurn, INorvastObjectMap* map, int mode);
bool VisitorPlayerDelCapitalBuilding(const CNorvastID& player, const CNorvastID& building,
                                     INorvastObjectMap* map, int mode);
bool VisitorPlayerChangeName(const CNorvastID& player, const char* text, INorvastObjectMap* map, int mode);
bool VisitorPlayerChangeDescription(const CNorvastID& player, const char* text, INorvastObjectMap* map,
                                    int mode);
bool VisitorPlayerChangeFace(const CNorvastID& player, int32_t face, INorvastObjectMap* map, int mode);
bool VisitorPlayerBrAlliance(const CNorvastID& player, int32_t count, INorvastObjectMap* map, int mode);
bool VisitorPlayerCapturedBy(const CNorvastID& player, const CNorvastID& captor, INorvastObjectMap* map,
                             int mode);
