// Opens the input as a table, with and without a filter, and reads every field of every record and
// of the blank record past the end; then deletes, appends and closes (which packs) and scans the
// result again. Input after a line "#F" is used as one more filter text.
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void ReadFields(ky::DbfTable& t) {
    for (int i = 0; i < t.FieldCount(); ++i) {
        const ky::DbfField* f = t.Field(i);
        std::string_view raw;
        t.GetRaw(i, raw);
        std::string s;
        double d;
        bool b;
        t.GetString(f->name, s);
        t.GetNumber(f->name, d);
        t.GetLogical(f->name, b);
    }
}

// Every record, then the blank record past the end.
void Scan(ky::DbfTable& t) {
    for (int guard = 0; !t.Eof() && guard < 100000; ++guard) {
        ReadFields(t);
        t.Deleted();
        t.Next();
    }
    ReadFields(t);
}

std::string ReadFile(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// Valid tables written by the engine itself, as starting points for the fuzzer.
void WriteSeeds(const std::string& folder) {
    ky::DbfTable t;
    const std::string path = folder + "/seed1";
    if (!t.Create(path,
                  {{"NAME", 'C', 10, 0},
                   {"KIND", 'C', 4, 0},
                   {"CNT", 'N', 5, 0},
                   {"VAL", 'N', 8, 2},
                   {"FLAG", 'L', 1, 0}},
                  true))
        return;
    const char* names[] = {"alpha", "B", " beta", "b", "a"};
    for (int i = 0; i < 5; ++i) {
        t.AppendBlank();
        t.SetString("NAME", names[i]);
        t.SetString("KIND", i % 2 ? "unit" : "city");
        t.SetInteger("CNT", i * 7 - 10);
        t.SetNumber("VAL", i * 1.25);
        t.SetLogical("FLAG", i % 2 == 0);
    }
    t.First();
    t.Next();
    t.Delete();
    t.Create(folder + "/seed2", {{"A", 'C', 1, 0}}, true);
    t.Close();
    std::string table = ReadFile(path);
    if (FILE* f = std::fopen((folder + "/seed3").c_str(), "wb")) {
        std::string withFilter = table + "\n#FUPPER(NAME) = \"B\" .AND. KIND <> \"x\" .AND. .T.";
        std::fwrite(withFilter.data(), 1, withFilter.size(), f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KY_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string extraFilter;
    if (size_t at = input.find("\n#F"); at != std::string::npos) {
        extraFilter = input.substr(at + 3);
        input.resize(at);
    }
    const kytest::FuzzScratchFile file("dbfscan", ".dbf");
    if (!file.Write(input.data(), input.size())) return 0;
    const std::string& path = file.Path();

    ky::DbfTable t;
    if (!t.Open(path, ".T.")) {
        t.ErrorText();
        return 0;
    }
    Scan(t);
    std::string filter;
    for (int i = 0; i < t.FieldCount() && filter.empty(); ++i)
        if (t.Field(i)->type == 'C') filter = "UPPER(" + t.Field(i)->name + ") <> \"A\"";
    ky::DbfTable clone, extra;
    if (!filter.empty() && clone.OpenClone(t, filter)) {
        Scan(clone);
        clone.First();
        clone.Delete();
        clone.AppendBlank();
        if (clone.FieldCount() > 0) clone.SetRaw(0, "Z");
    }
    if (!extraFilter.empty() && extra.OpenClone(t, extraFilter)) Scan(extra);
    extra.Close();
    clone.Close();
    t.Close();
    if (t.Open(path, ".T.")) Scan(t);
    t.Close();
    return 0;
}
