#pragma once
// The base of every scenario object: its identifier (from INorObject), its one stream routine that
// every stream environment drives, and its check against the rest of the scenario.
#include "GlobalData/GlobalRecords.h"

#include <typeinfo>

class IMapElement;
class INorvastObjectMap;
class INorvastStreamEnv;

class INorScenarioObject : public INorObject {
public:
    explicit INorScenarioObject(const CNorvastID& id) { SetId(id); }
    ~INorScenarioObject() override;

    // Writes or reads the object's fields, in its fixed order; failures throw CNorScenException.
    virtual void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) = 0;
    // Makes this new object a sample whose Stream, in the table environment, takes every branch and
    // streams one entry of every list: the schema recorder (CNorStreamEnvSchema) streams it to learn
    // the object's columns. The values need no global data. The base changes nothing.
    virtual void FillSchemaSample();
    // The base answers true.
    virtual bool IsValid(INorvastObjectMap* map);
    // The object as a map element, or null when it is none. The base casts; the map element classes
    // answer themselves, without the cast's search.
    virtual const IMapElement* GetMapElement() const;
};

// The object as a T, or null when it is none. An object of exactly the class T, the common case of
// the look-ups by identifier, takes a comparison of its type; others (a class derived from T, or
// another class) take the full cast.
template <class T>
T* ScenarioObjectCast(INorScenarioObject* object) {
    if (!object) return nullptr;
    if (typeid(*object) == typeid(T)) return static_cast<T*>(object);
    return dynamic_cast<T*>(object);
}
