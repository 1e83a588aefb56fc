// Reads a layer table "IIsoLay.dbf" of ID and NUM rows made from the input. Each row starts with a
// byte: below 208 it names a registered layer (its value modulo 52) in one of four letter cases,
// else it gives the length (up to 47) of a printable text taken from the bytes that follow. The
// number follows: a byte below 128 gives a number up to 2047 (the byte times 16 plus the next byte
// modulo 16), any other byte is followed by a raw little-endian 32-bit number. A load either gives
// every layer an even value from 2 to 4094 or fails with one of the reader's messages; it never
// crashes.
#include "GlobalData/KyDbException.h"
#include "IsoEngine/CIsoLayer.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "SampleData/CSampleTable.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kIsoFuzzMaxRows = 200;

class IsoFuzzBytes {
public:
    IsoFuzzBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The folder of the table, one per process, removed at exit.
class IsoFuzzFolder {
public:
    IsoFuzzFolder() : m_path("/tmp/fuzz_IsoLayerTable_" + std::to_string(getpid())) {
        std::filesystem::create_directories(m_path);
    }
    ~IsoFuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string IsoFuzzName(IsoFuzzBytes& in) {
    const uint8_t first = in.Next();
    if (first < 208) {
        const auto& registry = IsoLayerRegistry();
        auto it = registry.begin();
        std::advance(it, first % registry.size());
        std::string name = it->first;
        const int casing = first / 52;
        for (size_t i = 0; i < name.size(); ++i)
            if (casing == 1 || (casing == 2 && i == 0))
                name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        return name;
    }
    std::string text;
    for (int n = first - 208; n > 0; --n)
        text.push_back(static_cast<char>(0x20 + in.Next() % 95));
    return text;
}

int32_t IsoFuzzNumber(IsoFuzzBytes& in) {
    const uint8_t first = in.Next();
    if (first < 128) return first * 16 + in.Next() % 16;
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= static_cast<uint32_t>(in.Next()) << (8 * i);
    return static_cast<int32_t>(raw);
}

bool IsoFuzzKnownMessage(const char* text) {
    return std::strncmp(text, "LIsoLayer: ", 11) == 0 || std::strncmp(text, "DB: ", 4) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IsoFuzzBytes in(data, size);
    CSampleTable table;
    table.name = "IIsoLay.dbf";
    table.fields = {{"ID", 'C', 60, 0}, {"NUM", 'N', 11, 0}};
    while (!in.Empty() && table.rows.size() < kIsoFuzzMaxRows) {
        std::string name = IsoFuzzName(in);
        // The table keeps no trailing blanks.
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        table.rows.push_back({name, std::to_string(IsoFuzzNumber(in))});
    }
    static const IsoFuzzFolder fuzzFolder;
    const std::string& folder = fuzzFolder.Path();
    std::string error;
    if (!table.WriteDbf(folder + "/IIsoLay.dbf", error)) return 0;

    ResetIsoLayers();
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    try {
        LoadIsoLayers(folder.c_str(), env.get());
    } catch (const KyDbException& e) {
        if (!IsoFuzzKnownMessage(e.what())) __builtin_trap();
        return 0;
    }
    for (const auto& [name, layer] : IsoLayerRegistry()) {
        const int32_t value = layer->GetValue();
        if (value < 2 || value > 2 * kIsoLayerMaxNumber || value % 2 != 0) __builtin_trap();
    }
    return 0;
}
