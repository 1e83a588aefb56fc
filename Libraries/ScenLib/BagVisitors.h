#pragma once
// The visitors that create and erase bags of treasure and erase landmarks, each with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

// Erases a landmark the plan lists on every cell of its rectangle.
class CVisitorEraseLandmark : public CScenarioVisitor {
public:
    CVisitorEraseLandmark(const CNorvastID& landmark, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_landmark(landmark) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_landmark;
};

// Places a new, empty bag on a map cell of plain, water or forest ground that nothing but roads and
// locations cover.
class CVisitorCreateBag : public CScenarioVisitor {
public:
    CVisitorCreateBag(const CKyPoint& cell, int32_t image, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_cell(cell), m_image(image) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CKyPoint m_cell;
    int32_t m_image;
};

// Takes a bag off the plan, destroys its items and erases it.
class CVisitorEraseBag : public CScenarioVisitor {
public:
    CVisitorEraseBag(const CNorvastID& bag, INorvastObjectMap* map) : CScenarioVisitor(map), m_bag(bag) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_bag;
};

bool VisitorEraseLandmark(const CNorvastID& landmark, INorvastObjectMap* map, int mode);
bool VisitorCreateBag(const CKyPoint& cell, int32_t image, INorvastObjectMap* map, int mode);
bool VisitorEraseBag(const CNorvastID& bag, INorvastObjectMap* map, int mode);
