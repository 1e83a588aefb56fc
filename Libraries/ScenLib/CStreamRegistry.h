#pragma once
// The stream registry: the process-wide table from a class's registered name (".?AV", the class
// name and "@@") to a factory of empty objects of that class. Save files and refreshes name each
// object's class this way, and the reader makes the object before it streams itself in.
//
// The classes of the scenario model are listed once, in ScenStreamClassList.h; the registry
// registers that list when it is first used (RegisterScenarioStreamClasses does it explicitly at
// program start), so no static object has to survive the linker. Names are written out per class,
// never taken from the compiler's type names. Further registrations (tests, tools) happen before a
// second thread reads the registry.
#include "KyBase/KyMap.h"
#include "KyBase/KyVector.h"
#include "KyBase/StringTree.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>
#include <new>
#include <typeindex>
#include <typeinfo>

class CNorvastID;
class INorScenarioObject;

// One registered class: its name, its type (to find the entry of an object's dynamic class) and
// its factory.
class CStreamRegisterBase {
public:
    virtual ~CStreamRegisterBase();
    // A new object of the class with that identifier; null when it cannot be allocated.
    virtual INorScenarioObject* Create(const CNorvastID& id) const = 0;
    // The same object made in one block with its counter (make_refcount): a load makes thousands.
    // Empty when it cannot be allocated.
    virtual refcount_ptr<INorScenarioObject> CreateShared(const CNorvastID& id) const = 0;

    const char* GetName() const { return m_name; }
    const std::type_info& GetType() const { return m_type; }

protected:
    CStreamRegisterBase(const char* name, const std::type_info& type) : m_name(name), m_type(type) {}

private:
    const char* m_name;
    const std::type_info& m_type;
};

template <class T>
class CStreamRegister : public CStreamRegisterBase {
public:
    explicit CStreamRegister(const char* name) : CStreamRegisterBase(name, typeid(T)) {}
    INorScenarioObject* Create(const CNorvastID& id) const override { return new (std::nothrow) T(id); }
    refcount_ptr<INorScenarioObject> CreateShared(const CNorvastID& id) const override {
        return make_refcount<T>(id);
    }
};

class CStreamRegistry {
public:
    // The registry, with the classes of ScenStreamClassList.h registered.
    static CStreamRegistry& Get();

    // The entry registered under exactly this name (case-sensitive), or null.
    const CStreamRegisterBase* Find(const char* name) const;
    // The entry of exactly this class (not of a base), or null.
    const CStreamRegisterBase* FindByType(const std::type_info& type) const;
    // Refuses (false) a name registered already; the first entry stays. Entries are not owned.
    bool Register(const CStreamRegisterBase* entry, const char* name);

    // The entries in the order of registration.
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const CStreamRegisterBase* GetEntry(int32_t index) const;

    CStreamRegistry(const CStreamRegistry&) = delete;
    CStreamRegistry& operator=(const CStreamRegistry&) = delete;

private:
    CStreamRegistry();

    KyVector<const CStreamRegisterBase*> m_entries;
    StringTree m_index;
    KyMap<std::type_index, int32_t> m_types;
};

// Registers the scenario model's classes; safe to call more than once.
void RegisterScenarioStreamClasses();

// Registers `entry` under `name` (CStreamRegistry::Register).
bool StreamRegisterClass(const CStreamRegisterBase* entry, const char* name);
// The registered name of the object's own class; null for a null object or an unregistered class.
const char* FindStreamClassName(const INorScenarioObject* object);
// The same name in `name`; false, with an empty name, for a null object or an unregistered class.
bool GetStreamClassName(const INorScenarioObject* object, b_s& name);
// A new object of the class registered under `name`. False when `result` is null or already holds
// an object (it is left as it was), or when no class has that name.
bool CreateStreamObject(const char* name, const CNorvastID& id, std::unique_ptr<INorScenarioObject>* result);
