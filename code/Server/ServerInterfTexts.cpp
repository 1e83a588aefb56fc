#include "Server/ServerInterfTexts.h"

#include "Interface/InterfText.h"
#include "KyFile/CLogFile.h"

#include <memory>
#include <mutex>

namespace {

std::mutex g_serverTextsMutex;
int g_serverTextsUsers = 0;
// Set while the servers hold a table they loaded; its misses go to this log.
std::unique_ptr<CLogFile> g_serverTextsLog;

} // namespace

ServerInterfTexts::ServerInterfTexts(const std::string& gameFolder, CLogFile* log) {
    std::lock_guard<std::mutex> lock(g_serverTextsMutex);
    if (g_serverTextsUsers++ > 0) return;
    const std::string folder = gameFolder.empty() ? std::string(".") : gameFolder;
    auto missLog = std::make_unique<CLogFile>((folder + "/Kelvorn.log").c_str());
    const auto loaded = LoadInterfText("Tapp.dbf", (folder + "/Interf").c_str(), missLog.get());
    if (loaded.first) {
        g_serverTextsLog = std::move(missLog);
    } else if (!loaded.second.empty() && log) {
        log->Write((std::string("Interface texts: ") + loaded.second.c_str()).c_str());
    }
}

ServerInterfTexts::~ServerInterfTexts() {
    std::lock_guard<std::mutex> lock(g_serverTextsMutex);
    // A table the program loaded itself stays.
    if (--g_serverTextsUsers > 0 || !g_serverTextsLog) return;
    ReleaseInterfText();
    g_serverTextsLog.reset();
}
