#pragma once
// One layer of a computer player: the driver runs the four layers one after the other during the
// player's turn, each until it is done.
#include <cstdint>

class CKyStream;
class IAiReaction;

class IAiState {
public:
    virtual ~IAiState() = default;
    // The player became computer-controlled (true) or human-controlled (false); only the current
    // layer is told.
    virtual void SetActive(bool active) = 0;
    // Every layer, at the start of the player's turn, with the turn info's turn and two flags.
    virtual void PrepareTurn(int32_t turn, bool flagA, bool flagB) = 0;
    // Every layer, when the computer takes over a player during that player's turn.
    virtual void Reset() = 0;
    // The layer becomes the current one.
    virtual void BeginTurn(int32_t turn) = 0;
    // The layer reported that it is done.
    virtual void Finish() = 0;
    // One step of work: true when more can be done at once.
    virtual bool Think() = 0;
    virtual bool IsDone() const = 0;
    // Saves or loads the layer's state inside a saved game; false on failure.
    virtual bool Stream(CKyStream& stream, int32_t version) = 0;
    virtual IAiReaction& GetReaction() = 0;
};
