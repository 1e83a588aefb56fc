/*
 * Appends a line of text to one shared journal for each recorded call, so a test can compare the
 * order of calls across several objects with a single list of strings. The doubles keep a
 * reference to the journal, which must outlive them. An effect sends its commands through the
 * sender it is given, so they land in the journal right after the effect's own line. The evaluator
 * takes its answers from a script and puts the produced effects into the caller's list, which lets
 * a test drive nested runs. The answers are set by the test and are independent of what was
 * recorded; the map, in contrast, is a real one with a few objects.
 */
#include "Server/tests/ChainFixture.h"

#include "Protocol/CCommandMsg.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/ScenIdTypes.h"

namespace chaintest {

std::string Name(const CNorvastID& id) {
    return id.IsEmpty() ? std::string("none") : std::string(id.ToString().c_str());
}

// Like the other operations of this sender it answers true, so a run that fails in a test does not
// fail because of the sender.
bool RecordingSender::SendRefresh() {
    m_journal.push_back("refresh");
    return true;
}

// Writes the player into the caller's command and goes on to SendCommand, so one call gives one
// journal line, with the receiver in it.
bool RecordingSender::SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) {
    command.SetPlayer(player);
    return SendCommand(command, refreshAfter);
}

// A chat command with the text "move" and an empty player gives "command 47 to none refresh after
// 'move'". Tests compare this text literally, so a change of the wording breaks them.
bool RecordingSender::SendCommand(CCommandMsg& command, bool refreshAfter) {
    std::string line = "command " + std::to_string(command.GetType()) + " to " + Name(command.GetPlayer()) +
                       (refreshAfter ? " refresh after" : " refresh first");
    if (const auto* chat = dynamic_cast<const CCmdChatMsg*>(&command)) line += " '" + chat->text + "'";
    m_journal.push_back(line);
    return true;
}

// The duel flag is not written to the line, so a test cannot tell a duel from another battle by
// the journal.
bool RecordingSender::StartBattle(bool, const CNorvastID& attacker, const CNorvastID& defender) {
    m_journal.push_back("start battle " + Name(attacker) + " " + Name(defender));
    return true;
}

bool RecordingSender::EndBattle(CBatLogic&, const CBattleState&) {
    m_journal.push_back("end battle");
    return true;
}

bool RecordingSender::SetDelayedEnd(bool delayed) {
    m_journal.push_back(std::string("delayed end ") + (delayed ? "on" : "off"));
    return true;
}

bool RecordingSender::ScenarioWon(const CNorvastID& winner) {
    m_journal.push_back("won " + Name(winner));
    return true;
}

bool RecordingSender::CheckScenarioEnd() {
    m_journal.push_back("end check");
    return true;
}

// The counter belongs to the test and must outlive the effect, which may be destroyed as late as
// its list.
RecordingEffect::~RecordingEffect() {
    if (destroyed) ++*destroyed;
}

// `applyAnswer` affects nothing but the return value: an effect that refuses has still been
// recorded, has sent its command and has added its triggers and follow-up.
bool RecordingEffect::Apply(INorvastObjectMap&, INorMsgSender& sender, EffectTriggerList& triggers) {
    m_journal.push_back("apply " + m_name);
    if (sends) {
        CCmdChatMsg command(CNorvastID(), 0, m_name.c_str());
        sender.SendCommand(command, true);
    }
    triggers.insert(triggers.end(), addTriggers.begin(), addTriggers.end());
    // Both members must be set. When `appendTo` is the list being walked, that list grows during
    // the walk, and `append` makes a new effect for each Apply.
    if (appendTo && append) appendTo->Push(append());
    return applyAnswer;
}

bool RecordingEffect::AfterApply(INorvastObjectMap&, INorMsgSender& sender, bool stopped) {
    m_journal.push_back("after " + m_name + (stopped ? " stopped" : ""));
    if (sendsAfter) {
        // The text gets the prefix "after ", which tells this command from the one that Apply
        // sends.
        CCmdChatMsg command(CNorvastID(), 0, ("after " + m_name).c_str());
        sender.SendCommand(command, true);
    }
    return afterAnswer;
}

// A const method can write here because m_journal is a reference: the constness covers the member,
// not the vector it refers to.
bool RecordingEffect::StopsEvents() const {
    m_journal.push_back("stops? " + m_name);
    return stops;
}

// Takes the next step of the script, else one from the fallback, else a default step in which
// nothing fired. `stop` is only ever raised, so a request made earlier by the caller stays in
// force.
bool ScriptedEvaluator::Answer(EffectList& effects, bool& stop, FiredEventList& fired) {
    ++calls;
    EvalStep step;
    if (!script.empty()) {
        // Copied before the pop, which destroys the front element.
        step = script.front();
        script.pop_front();
    } else if (fallback) {
        step = fallback();
    }
    if (step.produce) step.produce(effects);
    if (step.stop) stop = true;
    // The call number makes the ids distinct: if the first and third calls fire, the ids carry 1
    // and 3.
    if (step.fired) fired.push_back(CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeEvent, calls));
    return step.fired;
}

bool ScriptedEvaluator::EvaluateEventsForStack(const INorvastObjectMap&, const ServerEventList&,
                                               EffectList& effects, bool& stop, FiredEventList& fired,
                                               const CNorvastID& triggerer, const CNorvastID& playing) {
    // Written before Answer adds an id, so "fired" shows how many events had fired before this
    // call: 0 the first time, 1 after one has fired.
    m_journal.push_back("events for stack " + Name(triggerer) + " playing " + Name(playing) + " fired " +
                        std::to_string(fired.size()));
    return Answer(effects, stop, fired);
}

bool ScriptedEvaluator::EvaluateEventsForPlayer(const INorvastObjectMap&, const ServerEventList&,
                                                EffectList& effects, bool& stop, FiredEventList& fired,
                                                const CNorvastID& playing) {
    m_journal.push_back("events without stack playing " + Name(playing) + " fired " +
                        std::to_string(fired.size()));
    return Answer(effects, stop, fired);
}

bool ScriptedEvaluator::EvaluateEventsAtTurnStart(const INorvastObjectMap&, const ServerEventList&,
                                                  EffectList& effects, FiredEventList& fired,
                                                  const CNorvastID& player) {
    m_journal.push_back("events at turn start " + Name(player) + " fired " + std::to_string(fired.size()));
    // This evaluation has no stop parameter, so a step's stop request ends in this local and does
    // not reach the caller.
    bool ownStop = false;
    return Answer(effects, ownStop, fired);
}

namespace {

CNorvastID ChainScenarioId() {
    return CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeScenario, 0);
}

CNorvastID AddChainStack(CNorvastScenarioMap& map, const CNorvastID& stackTemplate) {
    auto* stack = new CNorStack(map.CreateId(kIdTypeStack));
    stack->SetSourceTemplate(stackTemplate);
    // The id is read before the map receives the raw pointer; afterwards the stack is not touched
    // here.
    const CNorvastID id = stack->GetId();
    map.InsertObject(stack);
    return id;
}

} // namespace

// The stacks are created in the order A, C, B, so the two that share a template do not follow each
// other.
ChainWorld::ChainWorld(int turn) : map(ChainScenarioId()) {
    stackTemplate = CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeStackTemplate, 7);
    stackA = AddChainStack(map, stackTemplate);
    stackC = AddChainStack(map, CNorvastID());
    stackB = AddChainStack(map, stackTemplate);
    player1 = map.CreateId(kIdTypePlayer);
    map.InsertObject(new CNorPlayer(player1));
    player2 = map.CreateId(kIdTypePlayer);
    map.InsertObject(new CNorPlayer(player2));
    SetTurn(turn);
}

// Replaces the scenario information under the same id. Also called by the constructor, when there
// is none to erase yet. The data starts from its defaults, so nothing but the turn is carried in.
void ChainWorld::SetTurn(int turn) {
    const CNorvastID infoId = CScenarioInfo::MakeId(map.GetId());
    map.EraseObject(infoId);
    CScenarioInfoData data;
    data.currentTurn = TurnValue(turn);
    map.InsertObject(new CScenarioInfo(infoId, data));
}

bool RecordingHost::EndTurn() {
    m_journal.push_back("logic end turn");
    return endTurnAnswer;
}

bool RecordingOperations::BuildEffects(ServerActionId action, const ServerActionArgs& args,
                                       const INorvastObjectMap&, EffectList& list) {
    m_journal.push_back(std::string("build ") + GetServerActionRow(action).name + " " + Name(args.player));
    // The effects are added before the answer is given, so a refused build can still leave a
    // filled list.
    if (effects) effects(list);
    return buildAnswer;
}

bool RecordingOperations::RunDirect(ServerActionId action, const ServerActionArgs&) {
    m_journal.push_back(std::string("direct ") + GetServerActionRow(action).name);
    return directAnswer;
}

} // namespace chaintest
