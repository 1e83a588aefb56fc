/*
 * Builds the quest scenarios as separate files in a temporary folder, lists them in a CQuestList
 * and packs that list into one campaign file. A quest's identifier and member name both come from
 * its index, so the two helpers keep them in step. One `ok` flag carries the first failure past
 * the later steps to the clean-up.
 */
#include "SampleData/SampleCampaign/SampleCampaign.h"

#include "Campaign/CQuestList.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string SampleCampaignPath(const std::string& gameDir) {
    return gameDir + "/" + kSampleCampaignFolder + "/" + kSampleCampaignFileName;
}

CNorvastID SampleQuestId(int index) {
    return CNorvastID::FromString(("S" + std::to_string(101 + index) + "SC0000").c_str());
}

std::string SampleQuestMember(int index) {
    return "Quest" + std::to_string(index + 1) + ".sg";
}

bool WriteSampleCampaign(const std::string& gameDir, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(gameDir) / kSampleCampaignFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // mkdtemp replaces the six X's in place, so `work` then holds the name of the new folder.
    std::string work = (folder / "quests_XXXXXX").string();
    if (ec || !mkdtemp(work.data())) {
        error = "cannot make a folder in " + folder.string();
        return false;
    }
    CQuestList quests;
    bool ok = true;
    for (int i = 0; ok && i < kSampleQuestCount; ++i) {
        CSampleScenarioContent content = CSampleScenarioBuilder::SampleContent();
        content.scenarioId = SampleQuestId(i);
        content.info.name = ("Sample quest " + std::to_string(i + 1)).c_str();
        content.info.campaign = CNorvastID::FromString("C000CC0001");
        CQuestEntry entry;
        entry.memberName = SampleQuestMember(i);
        entry.sourcePath = work + "/" + entry.memberName;
        entry.sourceKind = CQuestEntry::kPlainFile;
        // A failed write ends the loop through `ok` and keeps the list from being saved; the
        // reason is already in `error`.
        ok = WriteBuiltScenarioFile(content, entry.sourcePath, error);
        quests.Add(entry);
    }
    CCampaignDescription campaign;
    campaign.name = "The Sample Quests";
    campaign.author = "Kelvorn";
    campaign.level = 3;
    campaign.race = CNorvastID::FromString("G000RR0001");
    if (ok && !quests.SaveAs(0, campaign, SampleCampaignPath(gameDir))) {
        error = "cannot write " + SampleCampaignPath(gameDir);
        ok = false;
    }
    // Runs after success and failure alike, but not before SaveAs, because the entries name files
    // in this folder.
    fs::remove_all(work, ec);
    return ok;
}
