#pragma once
// What both transports share: the system messages that tell of players coming and going (built in
// one layout whichever transport carries them), their dispatch to a player's IKyNetSystem, and the
// rule of which destinations a player may send to.
#include "Network2/IKyNetService.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// System message types (the first little-endian word).
inline constexpr uint32_t kNetSysPlayerCreated = 3;
inline constexpr uint32_t kNetSysPlayerDestroyed = 5;
inline constexpr uint32_t kNetSysSessionLost = 0x31;
inline constexpr uint32_t kNetSysPlayerCreatedSize = 48;
inline constexpr uint32_t kNetSysPlayerDestroyedSize = 52;
// The flags word of a player-destroyed message when the server player went.
inline constexpr uint32_t kNetSysServerPlayerFlag = 0x100;

// Player created, 48 bytes: type 3, player type 1, the id, the number of current players, a zero
// data word and size, the name record (size 16, flags 0, the short-name word 0, the long-name word
// 0), parent id 0, flags 0.
std::vector<uint8_t> NetMakePlayerCreatedMsg(uint32_t id, uint32_t currentPlayers);
// Player destroyed, 52 bytes: type 5, player type 1, the id, zeros, and last the flags word
// (0x100 when the id is the server player's, else 0).
std::vector<uint8_t> NetMakePlayerDestroyedMsg(uint32_t id);
// Session lost: the type word 0x31 alone.
std::vector<uint8_t> NetMakeSessionLostMsg();

// Hands a system message to `system`: player created (type 3, at least 48 bytes) and player
// destroyed (type 5, at least 52 bytes) with the id at offset 8, session lost (0x31) as player 1
// destroyed; other types are ignored. False (refused) for fewer than 4 bytes or a type 3 or 5
// message shorter than its layout. With no `system` every message counts as handled.
bool NetDispatchSystemMessage(IKyNetSystem* system, const uint8_t* bytes, size_t length);

// The send checks of every player: the buffer's first word is 0xFFFF and its size field at most
// 0x80000; a client (own id not 1) sends only to 1; the server player to 0 or another id, never
// to 1. The size of the frame to send, or 0 when refused.
uint32_t NetCheckSend(uint32_t ownId, uint32_t destination, const uint8_t* buffer);
