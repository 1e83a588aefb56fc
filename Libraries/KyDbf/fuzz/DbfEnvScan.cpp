// Opens the input as a table through the environment and reads every field of every record with
// every reader of the table handle, in full and through a filtered clone; then writes, deletes and
// appends, lets the last user close (which packs) and scans the result again.
#include "KyDbf/CDBEnvironmentFactory.h"
#include "KyDbf/CDBcodeBaseTable.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Env = std::unique_ptr<CProxyCodeBaseEnv>;

// The field names, read from the file by the engine itself: the handle offers no list of them.
std::vector<std::string> FieldNames(const std::string& path) {
    std::vector<std::string> names;
    ky::DbfTable t;
    if (t.Open(path, ".T."))
        for (int i = 0; i < t.FieldCount(); ++i)
            names.push_back(t.Field(i)->name);
    return names;
}

void Scan(CDBTable& t, const std::vector<std::string>& names) {
    auto* table = static_cast<CDBcodeBaseTable*>(t.GetTable());
    for (int guard = 0; t.IsOpen() && !t.Eof() && guard < 100000; ++guard) {
        for (const std::string& n : names) {
            const char* f = n.c_str();
            char buf[256], small[4];
            b_s s;
            int32_t i = 0;
            bool b = false;
            float x = 0;
            t.ReadString(f, buf);
            t.ReadString(f, small);
            t.ReadString(f, s);
            t.ReadInt(f, i);
            t.ReadBool(f, b);
            t.IsEmpty(f);
            table->ReadFloat(f, x);
        }
        t.GetErrorText();
        table->NotBof();
        t.Next();
    }
}

void Write(CDBTable& t, const std::vector<std::string>& names) {
    auto* table = static_cast<CDBcodeBaseTable*>(t.GetTable());
    if (!t.BeginEdit()) return;
    for (const std::string& n : names) {
        const char* f = n.c_str();
        t.WriteString(f, "fuzz");
        t.WriteInt(f, -12345);
        t.WriteBool(f, true);
        table->WriteFloat(f, 2.5f);
    }
    t.Delete();
    t.EndEdit();
    t.AppendBlank();
    t.BeginEdit();
    for (const std::string& n : names)
        t.WriteInt(n.c_str(), 7);
    t.EndEdit();
}

// A valid table written by the engine, as a starting point.
void WriteSeeds(const std::string& folder) {
    ky::DbfTable t;
    if (!t.Create(folder + "/seed1",
                  {{"ID", 'N', 6, 0}, {"TEXT", 'C', 12, 0}, {"VAL", 'N', 8, 2}, {"FLAG", 'L', 1, 0}}, true))
        return;
    const char* texts[] = {"L_GOLD", "  lead", "", "x"};
    for (int i = 0; i < 4; ++i) {
        t.AppendBlank();
        t.SetInteger("ID", i * 11 - 5);
        t.SetString("TEXT", texts[i]);
        t.SetNumber("VAL", i * 0.75);
        t.SetLogical("FLAG", i % 2 == 1);
    }
    t.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KY_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kytest::FuzzScratchFile file("dbfenvscan", ".dbf");
    if (!file.Write(data, size)) return 0;
    const std::string& path = file.Path();
    const std::vector<std::string> names = FieldNames(path);
    {
        Env env(CDBEnvironmentFactory());
        CDBTable t = env->OpenTable(path.c_str(), env->TrueLiteral());
        env->ErrorText();
        if (t.IsOpen()) {
            Scan(t, names);
            CDBTable copy = t;
            std::string filter;
            for (const std::string& n : names)
                if (filter.empty()) filter = "UPPER(" + n + ") <> \"A\"";
            CDBTable clone = env->OpenTable(path.c_str(), filter.c_str());
            Scan(clone, names);
            CDBTable writer = env->OpenTable(path.c_str(), env->TrueLiteral());
            Write(writer, names);
        }
    }
    {
        Env env(CDBEnvironmentFactory());
        CDBTable t = env->OpenTable(path.c_str(), env->TrueLiteral());
        Scan(t, names);
    }
    return 0;
}
