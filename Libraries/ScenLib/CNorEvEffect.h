#pragma once
// The effects of a scenario event: what happens when the event fires. Each kind holds its own
// fields, tells whether it names an id, checks its ids against the scenario and streams itself as
// one record of the event's effect stream ("CATEGORY" first, then "NUM" and the kind's fields).
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/b_s.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>
#include <memory>
#include <set>

class INorvastObjectMap;
class INorvastStream;
class INorvastStreamEnv;

// The kinds, one row each: X(constant of LEventEffectCategory, class). The factory and the schema's
// sample event come from these rows; the rows stand in the order in which their fields first come
// in the effect table.
#define SCENLIB_EV_EFFECTS(X)                                                                                \
    X(L_WIN, CNorEffectWin)                                                                                  \
    X(L_ALLY, CNorEffectAlly)                                                                                \
    X(L_CREATE_STACK, CNorEffectCreateStack)                                                                 \
    X(L_CAST_SPELL, CNorEffectCastSpell)                                                                     \
    X(L_CAST_SPELL_MAP, CNorEffectCastSpellMap)                                                              \
    X(L_CHANGE_OWNER, CNorEffectChangeOwner)                                                                 \
    X(L_CHANGE_ORDER, CNorEffectChangeOrder)                                                                 \
    X(L_MOVE_BESIDE, CNorEffectMoveBeside)                                                                   \
    X(L_BATTLE, CNorEffectBattle)                                                                            \
    X(L_ENABLE_EVENT, CNorEffectEnableEvent)                                                                 \
    X(L_GIVE_SPELL, CNorEffectGiveSpell)                                                                     \
    X(L_GIVE_ITEM, CNorEffectGiveItem)                                                                       \
    X(L_DESTROY_ITEM, CNorEffectDestroyItem)                                                                 \
    X(L_MOVE_STACK, CNorEffectMove)                                                                          \
    X(L_DIPLOMACY, CNorEffectDiplomacy)                                                                      \
    X(L_UNFOG, CNorEffectUnfog)                                                                              \
    X(L_REMOVE_MOUNTAIN, CNorEffectMountain)                                                                 \
    X(L_REMOVE_LMARK, CNorEffectRmvLMark)                                                                    \
    X(L_CHANGE_OBJECTIVE, CNorEffectObjective)                                                               \
    X(L_POPUP, CNorEffectPopup)                                                                              \
    X(L_REMOVE_STACK, CNorEffectRemoveStack)

class CNorEvEffect {
public:
    virtual ~CNorEvEffect();
    CNorEvEffect(const CNorEvEffect&) = delete;
    CNorEvEffect& operator=(const CNorEvEffect&) = delete;

    // True when one of the effect's id fields holds the id.
    virtual bool Refers(const CNorvastID& id) const = 0;
    // Every id the effect names is of the object it must be; never reads through a missing one.
    virtual bool IsValid(const INorvastObjectMap* map) const = 0;
    // The kind's fields, in table order, in the record the stream is in.
    virtual void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) = 0;

    // "NUM", then the kind's fields.
    void Stream(INorvastStreamEnv* env, INorvastStream& stream);

    const CNorvastID& GetEventId() const { return m_eventId; }
    const LEventEffectCategory& GetCategory() const { return m_category; }
    int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t number) { m_number = number; }

protected:
    CNorEvEffect(const CNorvastID& eventId, const LEventEffectCategory& category);

    CNorvastID m_eventId;

private:
    int32_t m_number = 0;
    LEventEffectCategory m_category;
};

// The effect of `category` (a row of SCENLIB_EV_EFFECTS) for the event, with its initial values;
// null for a category no row serves (an unresolved one, or a row of the table that is none of the
// built-in constants).
std::unique_ptr<CNorEvEffect> CreateEvEffect(const LEventEffectCategory& category, const CNorvastID& eventId);

// The fields of one record of the event's effect stream (the caller begins and ends the record):
// "CATEGORY" as a byte, then the effect. Writing needs an effect. Reading replaces `effect` with a new effect
// of the category read, once its whole record was read (a failure leaves `effect` as it was); a byte the
// enumeration lacks, or one no kind serves, fails with "StreamLookup:
// Invalid lookup CATEGORY: <value>".
void StreamEvEffectRecord(INorvastStreamEnv* env, INorvastStream& stream, const CNorvastID& eventId,
                          std::unique_ptr<CNorEvEffect>& effect);

// Whether a message carries the effect: only the win and popup effects travel to clients.
bool IsEvEffectInMessages(const CNorEvEffect& effect);

// The popup's show modes and their stored texts.
inline constexpr int32_t kPopupShowTriggering = 0;
inline constexpr int32_t kPopupShowAll = 1;
inline constexpr int32_t kPopupShowAffected = 2;
inline constexpr int32_t kPopupShowUnknown = 3;
// "TRI", "ALL", "AFF"; null for any other mode.
const char* FormatPopupShow(int32_t mode);
// The mode of the text, ignoring letter case; kPopupShowUnknown for any other text.
int32_t ParsePopupShow(const char* text);

// The kinds. Fields are public data the event editor and the effect runner set and read.

class CNorEffectWin : public CNorEvEffect {
public:
    explicit CNorEffectWin(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    bool winScenario = false;
    CNorvastID player;
};

class CNorEffectCreateStack : public CNorEvEffect {
public:
    explicit CNorEffectCreateStack(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID stackTemplate;
    CNorvastID location;
};

class CNorEffectCastSpell : public CNorEvEffect {
public:
    explicit CNorEffectCastSpell(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID spell;
    CNorvastID player;
};

class CNorEffectCastSpellMap : public CNorEvEffect {
public:
    explicit CNorEffectCastSpellMap(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID spell;
    CNorvastID location;
    CNorvastID player;
};

class CNorEffectChangeOwner : public CNorEvEffect {
public:
    explicit CNorEffectChangeOwner(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID stack;
    // A sub-race.
    CNorvastID player;
    bool firstOnly = false;
    bool playAnimation = false;
};

class CNorEffectChangeOrder : public CNorEvEffect {
public:
    explicit CNorEffectChangeOrder(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID stack;
    CNorvastID orderTarget;
    bool firstOnly = false;
    // Unresolved (none) until set; written only once set.
    LOrderCategory order;
};

class CNorEffectMoveBeside : public CNorEvEffect {
public:
    explicit CNorEffectMoveBeside(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID stack;
};

class CNorEffectBattle : public CNorEvEffect {
public:
    explicit CNorEffectBattle(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID stack;
    bool firstOnly = false;
};

class CNorEffectEnableEvent : public CNorEvEffect {
public:
    explicit CNorEffectEnableEvent(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID event;
    bool enable = true;
};

class CNorEffectGiveSpell : public CNorEvEffect {
public:
    explicit CNorEffectGiveSpell(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID spell;
};

class CNorEffectGiveItem : public CNorEvEffect {
public:
    explicit CNorEffectGiveItem(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    // Valid when global data knows the item type.
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    int32_t giveTo = 0;
    CNorvastID itemType;
};

class CNorEffectMove : public CNorEvEffect {
public:
    explicit CNorEffectMove(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    // A stack or a stack template.
    CNorvastID stack;
    CNorvastID location;
};

class CNorEffectAlly : public CNorEvEffect {
public:
    explicit CNorEffectAlly(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID player1;
    CNorvastID player2;
};

class CNorEffectDiplomacy : public CNorEvEffect {
public:
    explicit CNorEffectDiplomacy(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID player1;
    CNorvastID player2;
    CPercent diplomacy;
};

class CNorEffectUnfog final : public CNorEvEffect {
public:
    explicit CNorEffectUnfog(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    // "ID_LOC", then the players in a stream of their own, one record each in ascending id order.
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID location;
    std::set<CNorvastID> players;
};

class CNorEffectMountain : public CNorEvEffect {
public:
    explicit CNorEffectMountain(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID location;
};

class CNorEffectRmvLMark : public CNorEvEffect {
public:
    explicit CNorEffectRmvLMark(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID landmark;
};

class CNorEffectObjective : public CNorEvEffect {
public:
    explicit CNorEffectObjective(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    const char* GetText() const { return m_text.c_str(); }
    void SetText(const char* text) { m_text.SetText(text); }

private:
    ScenarioText m_text;
};

class CNorEffectPopup : public CNorEvEffect {
public:
    explicit CNorEffectPopup(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    const char* GetText() const { return m_text.c_str(); }
    void SetText(const char* text) { m_text.SetText(text); }
    // The text's index among the event's texts: the effect's number once streamed.
    int32_t GetTextIndex() const { return m_text.GetIndex(); }
    const char* GetMusic() const { return music.c_str(); }
    const char* GetSound() const { return sound.c_str(); }
    const char* GetImage() const { return image.c_str(); }
    const char* GetImage2() const { return image2.c_str(); }

    b_s music;
    b_s sound;
    b_s image;
    b_s image2;
    bool leftSide = true;
    int32_t showMode = kPopupShowTriggering;

private:
    ScenarioText m_text;
};

class CNorEffectDestroyItem : public CNorEvEffect {
public:
    explicit CNorEffectDestroyItem(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    // Valid when global data knows the item type.
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID itemType;
    bool triggerOnly = false;
};

class CNorEffectRemoveStack : public CNorEvEffect {
public:
    explicit CNorEffectRemoveStack(const CNorvastID& eventId);
    bool Refers(const CNorvastID& id) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    void StreamFields(INorvastStreamEnv* env, INorvastStream& stream) override;

    CNorvastID stack;
    bool firstOnly = false;
};
