#pragma once
// Stack movement and what arriving means: a move along a path or to a point, entering and leaving a
// town or capital, becoming visible or invisible, visiting a site or ruin, movement points lost or
// regained, and the stack's inventory screen opened on its owner's client.
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "Server/IEventEffect.h"

#include <cstdint>

class CEffectMove : public CEventEffectBase {
public:
    static constexpr int kAlongPath = 0;
    static constexpr int kToPoint = 1;

    // Along the path (its first point where the stack starts); `leftFortification` marks the move of a
    // stack that has just left a fortification.
    CEffectMove(const CNorvastID& subject, const KyVector<CKyPoint>& path, int32_t moveSpent,
                uint8_t messageFlag, bool leftFortification);
    // To the point, along the route found this turn with the route option.
    CEffectMove(const CNorvastID& subject, const CKyPoint& target, int32_t moveSpent, uint8_t messageFlag,
                int32_t routeOption);

    // False when the move itself is refused; then nothing is spent, revealed or announced.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    int GetMode() const { return m_mode; }
    const CNorvastID& GetSubject() const { return m_subject; }
    const KyVector<CKyPoint>& GetPath() const { return m_path; }
    int32_t GetMoveSpent() const { return m_moveSpent; }
    const CKyPoint& GetTarget() const { return m_target; }
    int32_t GetRouteOption() const { return m_routeOption; }

private:
    int m_mode;
    CNorvastID m_subject;
    KyVector<CKyPoint> m_path;
    int32_t m_moveSpent;
    uint8_t m_messageFlag;
    CKyPoint m_target;
    bool m_leftFortification;
    int32_t m_routeOption;
};

class CEffectEnterCity : public CEventEffectBase {
public:
    CEffectEnterCity(const CNorvastID& stack, const CNorvastID& fortification)
        : m_stack(stack), m_fortification(fortification) {}
    // False for a stack already inside a fortification or not beside the entrance.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    CNorvastID m_fortification;
};

class CEffectExitCity : public CEventEffectBase {
public:
    CEffectExitCity(const CNorvastID& stack, const CKyPoint& target, bool sendMessage)
        : m_stack(stack), m_target(target), m_sendMessage(sendMessage) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    CKyPoint m_target;
    bool m_sendMessage;
};

class CEffectShow : public CEventEffectBase {
public:
    CEffectShow(const CNorvastID& stack, bool visible) : m_stack(stack), m_visible(visible) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    bool m_visible;
};

class CEffectVisit : public CEventEffectBase {
public:
    CEffectVisit(const CNorvastID& stack, const CNorvastID& site) : m_stack(stack), m_site(site) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    // Opens the site's screen for the owner, unless the list stops events (no site over a battle).
    bool AfterApply(INorvastObjectMap& map, INorMsgSender& sender, bool stopped) override;

private:
    CNorvastID m_stack;
    CNorvastID m_site;
};

class CEffectVisitRuin : public CEventEffectBase {
public:
    CEffectVisitRuin(const CNorvastID& ruin, const CNorvastID& player) : m_ruin(ruin), m_player(player) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_ruin;
    CNorvastID m_player;
};

class CEffectChangeAP : public CEventEffectBase {
public:
    // Lowers the movement points by `points`; a negative value raises them.
    CEffectChangeAP(const CNorvastID& stack, int32_t points) : m_stack(stack), m_points(points) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    int32_t GetPoints() const { return m_points; }

private:
    CNorvastID m_stack;
    int32_t m_points;
};

class CEffectPaperdoll : public CEventEffectBase {
public:
    explicit CEffectPaperdoll(const CNorvastID& stack) : m_stack(stack) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
};
