#pragma once
// The bonus actions a computer player may receive: experience for its units, and a new treasury.
// Whether to grant them, and how much, the computer players decide; each action ends with the
// refresh of what changed.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "Server/ServerActionSeams.h"

class AiBonusActions {
public:
    explicit AiBonusActions(IServerActionHost& host) : m_host(host) {}

    // Each record with an amount above 0, in order: the experience, one point short of the next
    // level for a unit with nowhere to grow; then the unit grows when its experience is enough and
    // the rules name its next type (a stack leader above the scenario's highest leader level stays).
    // True.
    bool UnitExperience(const KyVector<ServerXpBonus>& bonuses);
    // The player's treasury becomes `bank`. True.
    bool Resources(const CNorvastID& player, const CCurrency& bank);

private:
    IServerActionHost& m_host;
};
