#pragma once
// The visitors that change the scenario information, each with its wrapper. They have no target:
// Apply finds the one scenario information of the map for change and fails without one.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/b_s.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

// Sets BRIEFING. The check refuses a text of more than 254 characters; Apply refuses null.
class CVisitorInfoObjective : public CScenarioVisitor {
public:
    static constexpr int32_t kMaxText = 254;

    CVisitorInfoObjective(const char* text, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_text(text ? text : ""), m_null(!text) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    b_s m_text;
    bool m_null;
};

// Sets CUR_TURN. The check lets every turn value pass (-1 and 0..999); the scenario information
// refuses -1.
class CVisitorInfoCurrentTurn : public CScenarioVisitor {
public:
    CVisitorInfoCurrentTurn(int32_t turn, INorvastObjectMap* map) : CScenarioVisitor(map), m_turn(turn) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    int32_t m_turn;
};

// Sets CAMPAIGN.
class CVisitorInfoCampaign : public CScenarioVisitor {
public:
    CVisitorInfoCampaign(const CNorvastID& campaign, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_campaign(campaign) {}
    bool CanApply() const override { return true; }
    bool Apply() override;

private:
    CNorvastID m_campaign;
};

// Sets DIFFGAME; the scenario information refuses an unresolved constant.
class CVisitorInfoDifficulty : public CScenarioVisitor {
public:
    CVisitorInfoDifficulty(const LDifficultyLevel& difficulty, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_difficulty(difficulty) {}
    bool CanApply() const override { return true; }
    bool Apply() override;

private:
    LDifficultyLevel m_difficulty;
};

// Sets the one-byte flag "O".
class cvsgm : public CScenarioVisitor {
public:
    cvsgm(bool value, INorvastObjectMap* map) : CScenarioVisitor(map), m_value(value) {}
    bool CanApply() const override { return true; }
    bool Apply() override;

private:
    bool m_value;
};

// The wrappers: (arguments, object map, mode).
bool VisitorInfoObjective(const char* text, INorvastObjectMap* map, int mode);
bool VisitorInfoCurrentTurn(int32_t turn, INorvastObjectMap* map, int mode);
bool VisitorInfoCampaign(const CNorvastID& campaign, INorvastObjectMap* map, int mode);
bool VisitorInfoDifficulty(const LDifficultyLevel& difficulty, INorvastObjectMap* map, int mode);
bool Visitor_cvsgm(bool value, INorvastObjectMap* map, int mode);
