#include "SampleData/CSampleGameFolder.h"

#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

CSampleGameFolder::~CSampleGameFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

bool CSampleGameFolder::Build(const std::string& prefix, std::string& error) {
    if (!m_path.empty()) {
        error = "the game folder is built already";
        return false;
    }
    std::string pattern = "/tmp/" + prefix + "_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = "cannot make a folder " + pattern;
        return false;
    }
    m_path = name.data();
    if (!BuildSampleGame(SampleDataSourceDir(), m_path, "", error)) return false;
    // The loaded global data needs the dBASE environment no more: it goes at the end of this call,
    // which ends this folder's use of the table cache.
    const auto env = LoadGameGlobals(m_path, error);
    return env && WriteSampleScenarioFile(m_path, error) && WriteSampleScenarioTables(m_path, error);
}

std::string CSampleGameFolder::SampleFile() const {
    return SampleScenarioPath(m_path);
}

std::string CSampleGameFolder::ScensPath() const {
    return SampleScensPath(m_path);
}
