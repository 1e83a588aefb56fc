#include "GlobalData/LEnumerations.h"

#include "GlobalData/GlobalSlots.h"
#include "GlobalData/KyDbException.h"

#include <iterator>

template <class L>
CEnumConstantTable<L>::CEnumConstantTable(const char* folder, IDBenvironment* env) {
    {
        CDBTable table = OpenGlobalDbTable(env, folder, L::kFileName, "");
        bool ok = ReadIdTextTable(m_rows, table, "ID", "TEXT");
        for (const Row& row : m_rows)
            if (row.value == -1) ok = false;
        table.Close();
        if (!ok) ThrowDbFileError(L::kFileName);
    }
    // Every built-in constant is looked up before any is changed, so a failure leaves them all as
    // they were and none refers to a table that is being discarded.
    const CEnumBuiltIn<L>* builtIns = L::BuiltIns();
    KyVector<int32_t> values;
    values.reserve(static_cast<size_t>(L::kBuiltInCount));
    for (int i = 0; i < L::kBuiltInCount; ++i) {
        const Row* row = nullptr;
        for (const Row& r : m_rows)
            if (r.text == builtIns[i].text) {
                row = &r;
                break;
            }
        if (!row) ThrowDbMissing(L::kFileName, builtIns[i].text);
        values.push_back(row->value);
    }
    CheckBuiltInValues<L>(values);
    CheckTableRows<L>(m_rows);
    for (int i = 0; i < L::kBuiltInCount; ++i) {
        CEnumConstant<L>& constant = *builtIns[i].constant;
        constant.m_table = this;
        constant.m_value = values[static_cast<size_t>(i)];
    }
    m_rows.shrink_to_fit();
    AdvanceEnumResolutionGeneration();
}

template <class L>
CEnumConstantTable<L>::~CEnumConstantTable() {
    const CEnumBuiltIn<L>* builtIns = L::BuiltIns();
    for (int i = 0; i < L::kBuiltInCount; ++i) {
        CEnumConstant<L>& constant = *builtIns[i].constant;
        if (constant.m_table == this) constant.m_table = nullptr;
    }
}

template <>
void CheckBuiltInValues<LResourceType>(const KyVector<int32_t>& values) {
    // In resolution order: gold, red, orange, yellow, white.
    static constexpr int32_t kRequired[] = {0, 1, 3, 2, 4};
    static_assert(std::size(kRequired) == LResourceType::kBuiltInCount);
    for (size_t i = 0; i < values.size() && i < std::size(kRequired); ++i)
        if (values[i] != kRequired[i])
            ThrowDbFormatted("DB: Error mismatch value '%d' in table '%s'", values[i],
                             LResourceType::kFileName);
}

// KY_ENUM_FOR_EACH(m, L, a, b, ...) expands to m(L, a) m(L, b) ...: every built-in constant needs a
// definition of its own. A step leaves the next one as "KY_ENUM_NEXT (...)", which only a further
// rescan expands; KY_ENUM_EXPAND rescans 64 times, enough for lists of 64 names (the longest holds
// 21). A longer list leaves KY_ENUM_NEXT behind and does not compile.
#define KY_ENUM_FOR_EACH(m, L, ...) __VA_OPT__(KY_ENUM_EXPAND(KY_ENUM_STEP(m, L, __VA_ARGS__)))
#define KY_ENUM_STEP(m, L, name, ...) m(L, name) __VA_OPT__(KY_ENUM_NEXT KY_ENUM_PARENS(m, L, __VA_ARGS__))
#define KY_ENUM_NEXT() KY_ENUM_STEP
#define KY_ENUM_PARENS ()
#define KY_ENUM_EXPAND(...)                                                                                  \
    KY_ENUM_EXPAND16(KY_ENUM_EXPAND16(KY_ENUM_EXPAND16(KY_ENUM_EXPAND16(__VA_ARGS__))))
#define KY_ENUM_EXPAND16(...) KY_ENUM_EXPAND4(KY_ENUM_EXPAND4(KY_ENUM_EXPAND4(KY_ENUM_EXPAND4(__VA_ARGS__))))
#define KY_ENUM_EXPAND4(...) KY_ENUM_EXPAND1(KY_ENUM_EXPAND1(KY_ENUM_EXPAND1(KY_ENUM_EXPAND1(__VA_ARGS__))))
#define KY_ENUM_EXPAND1(...) __VA_ARGS__

// The built-in constants of L live in one object L##Constants with a member per constant (built
// unresolved before any code runs); the public references and the resolution list point into it.
#define KY_ENUM_REFERENCE(L, name) const L& L::name = s_##L.name;
#define KY_ENUM_BUILT_IN(L, name) {#name, &s_##L.name},
#define KY_DEFINE_ENUMERATION(L, slot, file, accessor, ...)                                                  \
    namespace {                                                                                              \
    struct L##Constants {                                                                                    \
        L __VA_ARGS__;                                                                                       \
    };                                                                                                       \
    constinit L##Constants s_##L;                                                                            \
    }                                                                                                        \
    KY_ENUM_FOR_EACH(KY_ENUM_REFERENCE, L, __VA_ARGS__)                                                      \
    const CEnumBuiltIn<L>* L::BuiltIns() {                                                                   \
        static const CEnumBuiltIn<L> builtIns[] = {KY_ENUM_FOR_EACH(KY_ENUM_BUILT_IN, L, __VA_ARGS__)};      \
        static_assert(std::size(builtIns) == kBuiltInCount);                                                 \
        return builtIns;                                                                                     \
    }                                                                                                        \
    template class CEnumConstantTable<L>;

KY_ENUMERATIONS(KY_DEFINE_ENUMERATION)

namespace {

template <class Table>
std::unique_ptr<CEnumTableBase> CreateEnumTable(const char* folder, IDBenvironment* env) {
    return std::make_unique<Table>(folder, env);
}

#define KY_ENUM_INFO(L, slot, file, accessor, ...)                                                           \
    {L::kSlot, #L, L::kFileName, L::kBuiltInCount, &L::BuiltInText, &CreateEnumTable<L##Table>},
constexpr EnumerationInfo kEnumerationInfos[] = {KY_ENUMERATIONS(KY_ENUM_INFO)};

// The list gives the enumeration slots of the holder, each once and in order.
constexpr bool ListFillsTheEnumerationSlots() {
    if (std::size(kEnumerationInfos) != kSlotLastEnum - kSlotFirstEnum + 1) return false;
    for (size_t i = 0; i < std::size(kEnumerationInfos); ++i)
        if (kEnumerationInfos[i].slot != kSlotFirstEnum + static_cast<int>(i)) return false;
    return true;
}
static_assert(ListFillsTheEnumerationSlots(), "KY_ENUMERATIONS must list slots 1..31 in order");

} // namespace

#undef KY_ENUM_INFO
#undef KY_DEFINE_ENUMERATION
#undef KY_ENUM_BUILT_IN
#undef KY_ENUM_REFERENCE
#undef KY_ENUM_EXPAND1
#undef KY_ENUM_EXPAND4
#undef KY_ENUM_EXPAND16
#undef KY_ENUM_EXPAND
#undef KY_ENUM_PARENS
#undef KY_ENUM_NEXT
#undef KY_ENUM_STEP
#undef KY_ENUM_FOR_EACH

const EnumerationInfo* GetEnumerationInfo(int slot) {
    return slot >= kSlotFirstEnum && slot <= kSlotLastEnum ? &kEnumerationInfos[slot - kSlotFirstEnum]
                                                           : nullptr;
}

std::unique_ptr<CEnumTableBase> CreateEnumerationTable(int slot, const char* folder, IDBenvironment* env) {
    const EnumerationInfo* info = GetEnumerationInfo(slot);
    return info ? info->createTable(folder, env) : nullptr;
}
