/*
 * Looks up the texts for the player's race and the category, draws one at random and passes it to
 * the server actions as chat.
 */
#include "ai/AiMessenger.h"

#include "ai/IAiServerActions.h"
#include "GlobalData/CAiMessagesTable.h"
#include "GlobalData/CGlobalData.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorPlayer.h"

bool AiMessenger::Say(const CNorvastID& to, const LAiMsgCategory& category) {
    const CNorPlayer* player = m_map ? GetPlayer(m_map, m_player) : nullptr;
    const CGlobalData* globals = GlobalDataGet();
    const CAiMessagesTable* table = globals ? globals->GetAiMessages() : nullptr;
    const CAiMessageCategory* texts = player && table ? table->Find(player->GetRaceId(), category) : nullptr;
    // Checked before the draw, since an index needs at least one text to choose from.
    if (!texts || texts->GetCount() <= 0) return false;
    const auto index = static_cast<int>(RandomUniform(static_cast<uint32_t>(texts->GetCount())));
    return m_actions.Chat(m_player, to, texts->GetMessage(index));
}
