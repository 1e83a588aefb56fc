#pragma once
// What one battle step did, as the players see it: the acting unit and its side, the result code
// (EBatResultCode), which attack of the attack owner was used, the battle item used, and the effect on
// every target in the order the step reached them. The engine fills one per attack pass or engine-made
// event and sends it; the battle messages carry it in the stream form of Stream.
#include "BattleRecord/BatActionCodes.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <cstdint>
#include <memory>

class CKyStream;

// The effect of a step on one target.
struct CBatTargetResult {
    CNorvastID target;
    CNorvastID type;
    bool missed = false;
    bool immune = false;
    bool alwaysImmune = false;
    int32_t amount = 0;

    friend bool operator==(const CBatTargetResult&, const CBatTargetResult&) = default;
};

class CBatActionResult {
public:
    CBatActionResult() = default;
    CBatActionResult(const CNorvastID& unit, bool attackerSide, int32_t code, int32_t attackNumber,
                     const CNorvastID& item)
        : m_unit(unit), m_attackerSide(attackerSide), m_code(code), m_attackNumber(attackNumber),
          m_item(item) {}
    CBatActionResult(const CBatActionResult&) = default;
    CBatActionResult& operator=(const CBatActionResult&) = default;

    // The hit roll failed.
    void AddMissedTarget(const CNorvastID& target, const CNorvastID& type);
    // The target resisted; `alwaysImmune` when an immunity of kind "always" did it.
    void AddImmuneTarget(const CNorvastID& target, const CNorvastID& type, bool missed, bool alwaysImmune);
    // The action took effect with the amount it reports.
    void AddUnitResult(const CNorvastID& target, const CNorvastID& type, int32_t amount);
    void SetUsedItem(const CNorvastID& item) { m_item = item; }

    const CNorvastID& GetUnit() const { return m_unit; }
    bool IsAttackerSide() const { return m_attackerSide; }
    int32_t GetCode() const { return m_code; }
    int32_t GetAttackNumber() const { return m_attackNumber; }
    const CNorvastID& GetUsedItem() const { return m_item; }
    const KyVector<CBatTargetResult>& GetTargets() const { return m_targets; }
    // Appends the target entries to the list, in order.
    void CopyTargets(KyVector<CBatTargetResult>& list) const;

    // The stream form: id unit, byte side, int32 code, int32 attack number, id item, int32 count, then
    // per target id target, id type, byte missed, byte immune, byte always immune, int32 amount; all
    // little-endian. Reading replaces every field; a negative count or data that ends early fails
    // (false), and a failed read leaves the record as it was.
    bool Stream(CKyStream& stream);

    friend bool operator==(const CBatActionResult& a, const CBatActionResult& b);

private:
    CNorvastID m_unit;
    bool m_attackerSide = false;
    int32_t m_code = kBatResultNothing;
    int32_t m_attackNumber = 0;
    CNorvastID m_item;
    KyVector<CBatTargetResult> m_targets;
};

// The single owner of a result record: it deletes the record when reset or destroyed.
using CBatActionResultPtr = std::unique_ptr<CBatActionResult>;
