#include "Interface/InterfText.h"

#include "GlobalData/CNorvastID.h"
#include "GlobalData/CTextTable.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "KyFile/CLogFile.h"
#include "PlatformBase/KyPath.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct InterfTextTable {
    std::unique_ptr<CTextTable> table;
    std::string path;
    CLogFile* errorLog = nullptr;
};

std::mutex g_interfTextMutex;
// Loaded once at start and read only afterwards, so look-ups take no lock.
std::unique_ptr<InterfTextTable> g_interfText;
// Set once a look-up before loading has been reported, so that a screen asking for every text of
// a missing table fills the error stream with one line rather than one per text.
std::atomic<bool> g_interfTextUnloadedReported{false};

} // namespace

std::pair<bool, b_s> LoadInterfText(const char* file, const char* folder, CLogFile* errorLog) {
    std::lock_guard<std::mutex> lock(g_interfTextMutex);
    if (g_interfText || !errorLog) return {false, b_s()};
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    b_s message;
    std::unique_ptr<CTextTable> table = LoadTextTable(file, folder, env.get(), message);
    if (!table) return {false, message};
    auto loaded = std::make_unique<InterfTextTable>();
    loaded->table = std::move(table);
    loaded->path = ky::JoinPath(folder ? folder : "", file ? file : "");
    loaded->errorLog = errorLog;
    g_interfText = std::move(loaded);
    return {true, b_s()};
}

const char* InterfText(const CNorvastID& id) {
    const InterfTextTable* loaded = g_interfText.get();
    if (!loaded) {
        if (!g_interfTextUnloadedReported.exchange(true)) {
            char text[CNorvastID::kTextSize];
            std::fprintf(stderr, "InterfText: No text table loaded, asked for '%s'\n", id.ToString(text));
        }
        return "";
    }
    const auto found = loaded->table->Find(id);
    if (found != loaded->table->End()) return found->second;
    char text[CNorvastID::kTextSize];
    loaded->errorLog->WriteFormat("InterfText: Missing string '%s'. File '%s'", id.ToString(text),
                                  loaded->path.c_str());
    return "";
}

void ReleaseInterfText() {
    std::lock_guard<std::mutex> lock(g_interfTextMutex);
    g_interfText.reset();
    g_interfTextUnloadedReported = false;
}
