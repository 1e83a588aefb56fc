#pragma once
// The thieves' choices the server has opened and nobody has closed: per thief stack, the target and
// the actions offered by the last choose command. A chosen action is built only for the open choice
// of its thief, against its target and among the actions offered; a cancel only while a choice is
// open. The result and cancel commands those build close the choice, so each is accepted once; a
// refused build leaves it open for another answer. A load or the scenario's end drops them all.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"
#include "Server/ServerActionRows.h"

#include <map>

class CCommandMsg;
struct ServerActionArgs;

class ServerNobleChoices {
public:
    struct Choice {
        CNorvastID target;
        KySet<LNobleActionCat> offered;
    };

    // Opens (or replaces) the choice a choose command carries, closes the one a result or cancel
    // command names; other commands are ignored.
    void Keep(const CCommandMsg& command);
    // Whether the action may be built: "NobleAction" and "NobleActionCancel" only as said above;
    // every other action always. For an accepted "NobleAction", `category` gets the offered category
    // of the request's value.
    bool Allows(ServerActionId action, const ServerActionArgs& args,
                LNobleActionCat* category = nullptr) const;
    void Clear() { m_open.clear(); }

    const std::map<CNorvastID, Choice>& GetOpen() const { return m_open; }

private:
    std::map<CNorvastID, Choice> m_open;
};
