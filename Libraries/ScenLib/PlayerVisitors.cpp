/*
 * Checks and carries out changes to a single player. Each visitor pairs a CanApply that only reads
 * the map with an Apply that looks its target up again for change and passes itself to the setter
 * of that object. The value checks, such as the range of a face or the existence of a spell, stand
 * in CanApply alone, while Apply repeats little more than the null tests, so CanApply has to pass
 * first. The free functions at the end hand their arguments to RunScenarioVisitor, map and mode
 * first, then the visitor's own.
 */
#include "ScenLib/PlayerVisitors.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TLordType.h"
#include "GlobalData/TRaceType.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/Common/INorvastObjectMap.h"

// The lookup is done anew on each call and no pointer is kept, so between check and change a
// visitor holds just the identifier.
const CNorPlayer* CPlayerVisitor::FindPlayer() const {
    return GetPlayer(m_map, m_player);
}

CNorPlayer* CPlayerVisitor::FindPlayerForChange() {
    return GetPlayerForChange(m_map, m_player);
}

// The selector is checked here because Apply takes whatever is not kBank for the spell bank: a
// selector of 2 is refused by this test, but Apply alone would write SPELL_BANK with it.
bool CVisitorChangePlayerBank::CanApply() const {
    return FindPlayer() && m_amount.IsValid() && (m_which == kBank || m_which == kSpellBank);
}

bool CVisitorChangePlayerBank::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    if (!player) return false;
    return m_which == kBank ? player->SetBank(*this, m_amount) : player->SetSpellBank(*this, m_amount);
}

// The present type is not compared, so naming the type the player already has passes as well.
bool CVisitorChangePlayerType::CanApply() const {
    return FindPlayer() != nullptr;
}

// Pools both stores and divides the sum again. For a computer player with 5 red in BANK and 4 in
// SPELL_BANK the total is 9, giving 4 and 5; 300 gold stay whole in BANK. Red amounts of 6000 and
// 7000 add up to the limit 9999 and split into 4999 and 5000.
bool CVisitorChangePlayerType::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    // The type goes first: when the player refuses it, neither bank has been touched.
    if (!player || !player->SetHuman(*this, m_human)) return false;
    // Part by part, each part clamped into 0..9999.
    CCurrency total = player->GetBank();
    // Only the sum counts from here on, so how the amounts were spread before has no influence on
    // the result.
    total += player->GetSpellBank();
    CCurrency bank = total;
    CCurrency spellBank = total;
    if (m_human) {
        // The total minus itself leaves zero in each part, which empties a human's spell bank.
        spellBank -= total;
    } else {
        // Gold is not in this list, so the copy of the total keeps it undivided in BANK.
        for (int resource : {CCurrency::kRed, CCurrency::kYellow, CCurrency::kOrange, CCurrency::kWhite})
            bank.Set(resource, total.Get(resource) / 2);
        // Taking the remainder instead of halving a second time keeps the odd unit: 9 gives 4 here
        // and 5 there, not 4 and 4. Gold comes out as zero.
        spellBank -= bank;
    }
    // Both results are stored before they are combined, so the spell bank is written even when the
    // first setter answers false.
    const bool bankSet = player->SetBank(*this, bank);
    const bool spellBankSet = player->SetSpellBank(*this, spellBank);
    return bankSet && spellBankSet;
}

// The spell must be in the loaded spell table and the player must have a list of known spells that
// lacks it. The turn is not checked.
bool CVisitorPlayerAddKnownSpell::CanApply() const {
    const CNorPlayer* player = FindPlayer();
    if (!player) return false;
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* spells = globals ? globals->GetSpells() : nullptr;
    if (!spells || !spells->Find(m_spell)) return false;
    const CPlayerKnownSpells* known = GetKnownSpells(player, m_map);
    return known && !known->IsKnown(m_spell);
}

bool CVisitorPlayerAddKnownSpell::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    CPlayerKnownSpells* known = GetKnownSpellsForChange(player, m_map);
    // The research turn follows only after the spell was added, so a refused spell leaves the old
    // turn in place.
    if (!known || !known->AddKnownSpell(*this, m_spell)) return false;
    return player->SetResearchTurn(*this, m_turn);
}

// Goes from the player to its race type, then looks up race and category together in the lord
// table. A missing player, race, table or match ends in the empty identifier, the one sign of
// failure the callers need to test.
CNorvastID CVisitorPlayerChangeLord::FindLord() const {
    const CNorPlayer* player = FindPlayer();
    const TRaceType* race = player ? player->FindRaceType() : nullptr;
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* lords = globals ? globals->GetLords() : nullptr;
    const TLordType* lord =
        race && lords ? lords->FindLordByRaceAndCategory(race->GetId(), m_category) : nullptr;
    return lord ? lord->GetId() : CNorvastID();
}

// No separate player test is needed, as a missing player already makes FindLord return the empty
// identifier.
bool CVisitorPlayerChangeLord::CanApply() const {
    return !FindLord().IsEmpty();
}

// The lord is worked out again, so nothing has to be carried over from CanApply. An empty result
// is not filtered here; that is the part of CanApply.
bool CVisitorPlayerChangeLord::Apply() {
    const CNorvastID lord = FindLord();
    CNorPlayer* player = FindPlayerForChange();
    return player && player->ChangeLord(*this, lord);
}

// Both searches are needed. The slot search finds nothing for a type the global data lacks, so
// only the direct search stops such a building from being added twice.
bool CVisitorPlayerAddCapitalBuilding::CanApply() const {
    if (!FindPlayer()) return false;
    const CPlayerBuildings* buildings = GetPlayerBuildings(m_map, m_player);
    return buildings && buildings->Find(m_building) == buildings->End() &&
           buildings->FindSameSlot(m_building) == buildings->End();
}

bool CVisitorPlayerAddCapitalBuilding::Apply() {
    CPlayerBuildings* buildings = GetPlayerBuildingsForChange(m_map, m_player);
    if (!buildings || !buildings->AddBuilding(*this, m_building)) return false;
    // With the turn kept, m_turn is ignored and the player itself is not fetched for change.
    if (m_keepTurn) return true;
    CNorPlayer* player = FindPlayerForChange();
    return player && player->SetConstructionTurn(*this, m_turn);
}

bool CVisitorPlayerChangeBuildingConstruction::CanApply() const {
    return FindPlayer() != nullptr;
}

bool CVisitorPlayerChangeBuildingConstruction::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    return player && player->SetConstructionTurn(*this, m_turn);
}

// Ownership is tested here, so a building the player lacks is refused before Apply.
bool CVisitorPlayerDelCapitalBuilding::CanApply() const {
    const CNorPlayer* player = FindPlayer();
    if (!player) return false;
    const CPlayerBuildings* buildings = GetPlayerBuildings(m_map, m_player);
    return buildings && buildings->Find(m_building) != buildings->End();
}

// The identifier of the buildings object is read from the player again rather than remembered from
// the check.
bool CVisitorPlayerDelCapitalBuilding::Apply() {
    const CNorPlayer* player = FindPlayer();
    const CNorvastID id = player ? player->GetBuildingsId() : CNorvastID();
    // This lookup for reading proves the type first, because the static_cast below does no test of
    // its own and relies on the same identifier naming the same object.
    if (!dynamic_cast<CPlayerBuildings*>(m_map->FindObject(id))) return true;
    auto* buildings = static_cast<CPlayerBuildings*>(m_map->FindObjectForChange(id));
    return buildings && buildings->RemoveBuilding(*this, m_building);
}

bool CVisitorPlayerChangeName::CanApply() const {
    return FindPlayer() != nullptr;
}

bool CVisitorPlayerChangeName::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    // The constructor stores a null text as an empty string and sets m_null. The flag turns it
    // back into a null pointer, so the setter can tell "no text" from "empty text".
    return player && player->SetName(*this, m_null ? nullptr : m_text.c_str());
}

bool CVisitorPlayerChangeDescription::CanApply() const {
    return FindPlayer() != nullptr;
}

bool CVisitorPlayerChangeDescription::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    // Null and empty text are kept apart through m_null, as for the name.
    return player && player->SetDescription(*this, m_null ? nullptr : m_text.c_str());
}

bool CVisitorPlayerChangeFace::CanApply() const {
    return FindPlayer() && m_face >= 0 && m_face <= 4;
}

bool CVisitorPlayerChangeFace::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    return player && player->SetFace(*this, m_face);
}

// The spy must be another player that exists and is not neutral.
bool CVisitorPlayerAddSpy::CanApply() const {
    const CNorPlayer* player = FindPlayer();
    if (!player || m_spy == m_player || !GetPlayer(m_map, m_spy) || IsNeutralPlayer(m_spy, m_map))
        return false;
    // A spy already on the list passes even when the list is full; only a new one needs a free
    // place.
    return player->HasSpy(m_spy) || player->GetSpies().size() < static_cast<size_t>(CNorPlayer::kMaxSpies);
}

bool CVisitorPlayerAddSpy::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    return player && player->AddSpy(*this, m_spy);
}

// Whether m_spy is on the list is not tested here, so the check can pass and Apply still answer
// false.
bool CVisitorPlayerDelSpy::CanApply() const {
    return FindPlayer() != nullptr;
}

bool CVisitorPlayerDelSpy::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    return player && player->DelSpy(*this, m_spy);
}

bool CVisitorPlayerBrAlliance::CanApply() const {
    return FindPlayer() && m_count >= 0;
}

bool CVisitorPlayerBrAlliance::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    return player && player->SetBreaks(*this, m_count);
}

// An earlier captor is not looked at here; that refusal comes from SetCapturedBy, so Apply can
// fail after a passed check.
bool CVisitorPlayerCapturedBy::CanApply() const {
    return FindPlayer() && GetPlayer(m_map, m_captor);
}

bool CVisitorPlayerCapturedBy::Apply() {
    CNorPlayer* player = FindPlayerForChange();
    return player && player->SetCapturedBy(*this, m_captor);
}

// This wrapper and the next share one visitor and fix its selector themselves, so through them the
// selector test in CanApply cannot fail.
bool VisitorChangePlayerBank(const CNorvastID& player, const CCurrency& amount, INorvastObjectMap* map,
                             int mode) {
    return RunScenarioVisitor<CVisitorChangePlayerBank>(map, mode, player, amount,
                                                        CVisitorChangePlayerBank::kBank);
}

bool VisitorChangePlayerSpellBank(const CNorvastID& player, const CCurrency& amount, INorvastObjectMap* map,
                                  int mode) {
    return RunScenarioVisitor<CVisitorChangePlayerBank>(map, mode, player, amount,
                                                        CVisitorChangePlayerBank::kSpellBank);
}

bool VisitorChangePlayerType(const CNorvastID& player, bool human, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorChangePlayerType>(map, mode, player, human);
}

bool VisitorPlayerAddSpy(const CNorvastID& player, const CNorvastID& spy, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorPlayerAddSpy>(map, mode, player, spy);
}

bool VisitorPlayerDelSpy(const CNorvastID& player, const CNorvastID& spy, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorPlayerDelSpy>(map, mode, player, spy);
}

bool VisitorPlayerAddKnownSpell(const CNorvastID& player, const CNorvastID& spell, int32_t turn,
                                INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorPlayerAddKnownSpell>(map, mode, player, spell, turn);
}

// The caller names a category, not a lord; the lord follows from the player's race inside the
// visitor.
bool VisitorPlayerChangeLord(const CNorvastID& player, const LLordCategory& category, INorvastObjectMap* map,
                             int mode) {
    return RunScenarioVisitor<CVisitorPlayerChangeLord>(map, mode, player, category);
}

bool VisitorPlayerChangeBuildingConstruction(const CNorvastID& player, int32_t turn, INorvastObjectMap* map,
                                             int mode) {
    return RunScenarioVisitor<CVisitorPlayerChangeBuildingConstruction>(map, mode, player, turn);
}

// When keepTurn is true the value of turn has no effect.
bool VisitorPlayerAddCapitalBuilding(const CNorvastID& player, const CNorvastID& building, int32_t turn,
                                     bool keepTurn, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorPlayerAddCapitalBuilding>(map, mode, player, building, turn, keepTurn);
}

bool VisitorPlayerDelCapitalBuilding(const CNorvastID& player, const CNorvastID& building,
                                     INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorPlayerDelCapitalBuilding>(map, mode, player, building);
}

bool VisitorPlayerChangeName(const CNorvastID& player, const char* text, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorPlayerChangeName>(map, mode, player, text);
}

bool VisitorPlayerChangeDescription(const CNorvastID& player, const char* text, INorvastObjectMap* map,
                                    int mode) {
    return RunScenarioVisitor<CVisitorPlayerChangeDescription>(map, mode, player, text);
}

bool VisitorPlayerChangeFace(const CNorvastID& player, int32_t face, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorPlayerChangeFace>(map, mode, player, face);
}

bool VisitorPlayerBrAlliance(const CNorvastID& player, int32_t count, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorPlayerBrAlliance>(map, mode, player, count);
}

bool VisitorPlayerCapturedBy(const CNorvastID& player, const CNorvastID& captor, INorvastObjectMap* map,
                             int mode) {
    return RunScenarioVisitor<CVisitorPlayerCapturedBy>(map, mode, player, captor);
}
