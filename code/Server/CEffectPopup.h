#pragma once
// What events tell the players: a message that pops up for one player and enters its quest log,
// and the scenario's new objective for everybody.
#include "Server/IEventEffect.h"

#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <string>

// The texts and file names of a popup as the event's record holds them.
struct PopupContent {
    std::string text;
    std::string image;
    std::string image2;
    std::string music;
    std::string sound;
    bool leftSide = true;
};

class CEffectPopup : public CEventEffectBase {
public:
    // `event` and `number` name the effect record that holds the popup (its "NUM").
    CEffectPopup(const CNorvastID& player, const CNorvastID& event, int32_t number, PopupContent content)
        : m_player(player), m_event(event), m_number(number), m_content(std::move(content)) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    const CNorvastID& GetPlayer() const { return m_player; }
    const CNorvastID& GetEvent() const { return m_event; }
    int32_t GetNumber() const { return m_number; }
    const PopupContent& GetContent() const { return m_content; }

private:
    CNorvastID m_player;
    CNorvastID m_event;
    int32_t m_number;
    PopupContent m_content;
};

class CEffectObjective : public CEventEffectBase {
public:
    explicit CEffectObjective(std::string text) : m_text(std::move(text)) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};
