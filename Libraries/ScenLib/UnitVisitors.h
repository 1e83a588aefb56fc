#pragma once
// The visitors that change single units (hit points, experience, name, type, transformation,
// revival), each with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>
#include <string>

class CNorUnit;

// Adds to the hit points of a living unit, within 0 and its maximum; the stack it leads follows
// when the unit dies by it.
class CVisitorChangeUnitHP : public CScenarioVisitor {
public:
    CVisitorChangeUnitHP(const CNorvastID& unit, int32_t amount, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_amount(amount) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
    int32_t m_amount;
};

// Adds to the experience of a living unit, within 0 and its type's experience for the next level.
class CVisitorChangeUnitXP : public CScenarioVisitor {
public:
    CVisitorChangeUnitXP(const CNorvastID& unit, int32_t amount, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_amount(amount) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
    int32_t m_amount;
};

// Gives a stack leader a personal name of 1 to 30 characters; other units accept it and keep none.
class CVisitorChangeUnitName : public CScenarioVisitor {
public:
    CVisitorChangeUnitName(const CNorvastID& unit, const char* text, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_hasText(text != nullptr), m_text(text ? text : "") {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
    bool m_hasText;
    std::string m_text;
};

// The unit takes another unit's name, hit points, experience, type and modifiers. The source is an
// object the caller holds for the run, not one of the map.
class CVisitorOverlayUnit : public CScenarioVisitor {
public:
    CVisitorOverlayUnit(const CNorvastID& unit, const CNorUnit* source, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_source(source) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
    const CNorUnit* m_source;
};

class CVisitorTransformUnit : public CScenarioVisitor {
public:
    CVisitorTransformUnit(const CNorvastID& unit, const CNorvastID& type, bool keepHp, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_type(type), m_keepHp(keepHp) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
    CNorvastID m_type;
    bool m_keepHp;
};

// True for a unit that is not transformed.
class CVisitorUndoTransformUnit : public CScenarioVisitor {
public:
    CVisitorUndoTransformUnit(const CNorvastID& unit, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
};

// A dead unit gets 1 hit point; the stack it leads follows.
class CVisitorReviveUnit : public CScenarioVisitor {
public:
    CVisitorReviveUnit(const CNorvastID& unit, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
};

// Marks a soldier as grown by the unit generator; neither leaders nor guardians.
class CVisitorForceDynLevel : public CScenarioVisitor {
public:
    CVisitorForceDynLevel(const CNorvastID& unit, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
};

bool VisitorChangeUnitHP(const CNorvastID& unit, int32_t amount, INorvastObjectMap* map, int mode);
bool VisitorChangeUnitXP(const CNorvastID& unit, int32_t amount, INorvastObjectMap* map, int mode);
bool VisitorChangeUnitName(const CNorvastID& unit, const char* text, INorvastObjectMap* map, int mode);
bool VisitorOverlayUnit(const CNorvastID& unit, const CNorUnit* source, INorvastObjectMap* map, int mode);
bool VisitorTransformUnit(const CNorvastID& unit, const CNorvastID& type, bool keepHp, INorvastObjectMap* map,
                          int mode);
bool VisitorUndoTransformUnit(const CNorvastID& unit, INorvastObjectMap* map, int mode);
bool VisitorReviveUnit(const CNorvastID& unit, INorvastObjectMap* map, int mode);
bool VisitorForceDynLevel(const CNorvastID& unit, INorvastObjectMap* map, int mode);
