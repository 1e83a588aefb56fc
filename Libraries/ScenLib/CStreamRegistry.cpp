#include "ScenLib/CStreamRegistry.h"

#include "GlobalData/CNorvastID.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenStreamClassList.h"

#include <cstring>

CStreamRegisterBase::~CStreamRegisterBase() = default;

CStreamRegistry::CStreamRegistry() {
#define SCENLIB_REGISTER_CLASS(cls, name, ...)                                                               \
    static const CStreamRegister<cls> s_register##cls(name);                                                 \
    Register(&s_register##cls, name);
    SCENLIB_STREAM_CLASSES(SCENLIB_REGISTER_CLASS)
#undef SCENLIB_REGISTER_CLASS
}

CStreamRegistry& CStreamRegistry::Get() {
    static CStreamRegistry registry;
    return registry;
}

const CStreamRegisterBase* CStreamRegistry::Find(const char* name) const {
    int32_t position = 0;
    if (!name || !m_index.Find(name, &position)) return nullptr;
    return m_entries[static_cast<size_t>(position)];
}

const CStreamRegisterBase* CStreamRegistry::FindByType(const std::type_info& type) const {
    // A class has one type_info object in a statically linked program: comparing addresses finds it
    // without comparing type names. The first entry of the type is the one the index holds too.
    for (const CStreamRegisterBase* entry : m_entries)
        if (&entry->GetType() == &type) return entry;
    auto it = m_types.find(std::type_index(type));
    return it == m_types.end() ? nullptr : m_entries[static_cast<size_t>(it->second)];
}

bool CStreamRegistry::Register(const CStreamRegisterBase* entry, const char* name) {
    // A record's class name is read into 256 bytes: a longer name could never be read back.
    if (!entry || !name || std::strlen(name) > 255 || m_index.Find(name)) return false;
    const int32_t position = GetCount();
    if (!m_index.Insert(name, position)) return false;
    m_entries.push_back(entry);
    // A class registered again under a second name keeps its first name.
    m_types.insert({std::type_index(entry->GetType()), position});
    return true;
}

const CStreamRegisterBase* CStreamRegistry::GetEntry(int32_t index) const {
    return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)] : nullptr;
}

void RegisterScenarioStreamClasses() {
    CStreamRegistry::Get();
}

bool StreamRegisterClass(const CStreamRegisterBase* entry, const char* name) {
    return CStreamRegistry::Get().Register(entry, name);
}

const char* FindStreamClassName(const INorScenarioObject* object) {
    if (!object) return nullptr;
    const CStreamRegisterBase* entry = CStreamRegistry::Get().FindByType(typeid(*object));
    return entry ? entry->GetName() : nullptr;
}

bool GetStreamClassName(const INorScenarioObject* object, b_s& name) {
    const char* found = FindStreamClassName(object);
    name = found ? found : "";
    return found != nullptr;
}

bool CreateStreamObject(const char* name, const CNorvastID& id, std::unique_ptr<INorScenarioObject>* result) {
    if (!result || *result) return false;
    const CStreamRegisterBase* entry = CStreamRegistry::Get().Find(name);
    if (!entry) return false;
    result->reset(entry->Create(id));
    return *result != nullptr;
}
