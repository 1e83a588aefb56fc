#pragma once
// The four layers of a computer player, run in the order strategic, operational (mode 0), tactical,
// operational (mode 1). Each is done at once and does no work yet; they hold and save the records
// the later work builds on.
#include "ai/AiSavedRecords.h"
#include "ai/IAiReaction.h"
#include "ai/IAiState.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>

class AiMessenger;
class AiStackList;
class CAiBlockingStacks;
class IAiServerActions;
class INorvastObjectMap;

// What every layer is built on; the pointers belong to the computer player and outlive its layers.
struct AiLayerContext {
    INorvastObjectMap* map = nullptr;
    CNorvastID player;
    IAiServerActions* actions = nullptr;
    AiMessenger* messenger = nullptr;
    std::shared_ptr<CAiBlockingStacks> blocking;
    AiStackList* freeStacks = nullptr;
    AiStackList* enemyStacks = nullptr;
};

// The part every layer of no work yet shares: done at once, nothing to think about.
class CAiLayerBase : public IAiState {
public:
    explicit CAiLayerBase(const AiLayerContext& context) : m_context(context) {}

    void SetActive(bool) override {}
    void PrepareTurn(int32_t, bool, bool) override {}
    void Reset() override {}
    void BeginTurn(int32_t) override {}
    void Finish() override {}
    bool Think() override { return false; }
    bool IsDone() const override { return true; }

protected:
    AiLayerContext m_context;
};

class CAiStrategic : public CAiLayerBase {
public:
    using CAiLayerBase::CAiLayerBase;
    // On turn 1 the layer starts afresh.
    void PrepareTurn(int32_t turn, bool flagA, bool flagB) override;
    // The memory; the version is not used.
    bool Stream(CKyStream& stream, int32_t version) override;
    IAiReaction& GetReaction() override { return m_reaction; }
    AiStratMemory& GetMemory() { return m_memory; }

private:
    AiStratMemory m_memory;
    CAiReactionNull m_reaction;
};

class CAiOperational : public CAiLayerBase {
public:
    CAiOperational(const AiLayerContext& context, int32_t mode) : CAiLayerBase(context), m_mode(mode) {}
    // Saves nothing.
    bool Stream(CKyStream&, int32_t) override { return true; }
    IAiReaction& GetReaction() override { return m_reaction; }
    int32_t GetMode() const { return m_mode; }

private:
    int32_t m_mode;
    CAiReactionOper m_reaction;
};

class CAiTactic : public CAiLayerBase {
public:
    using CAiLayerBase::CAiLayerBase;
    // The outcome history; saves before version 34 follow it with the legacy list.
    bool Stream(CKyStream& stream, int32_t version) override;
    IAiReaction& GetReaction() override { return m_reaction; }
    // The reaction of the running action; the null one while none runs.
    virtual IAiReaction& GetRunningReaction() { return m_running; }
    AiOutcomeHistory& GetOutcomeHistory() { return m_history; }
    AiTacticLegacyList& GetLegacyList() { return m_legacy; }

private:
    AiOutcomeHistory m_history;
    AiTacticLegacyList m_legacy;
    CAiReactionNull m_reaction;
    CAiReactionNull m_running;
};
