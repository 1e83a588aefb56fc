// Opens the input as a campaign package (".csg") and loads its quest list, as the custom-campaign
// menus and the server's campaign save do: the header, the quest order and every quest's file
// header. Whatever the bytes, a package that opens answers a quest list no longer than its order.
// Seeds (KY_FUZZ_WRITE_SEEDS=<folder>): the sample campaign package, and a campaign save of it.
#include "Campaign/CCampaignFile.h"
#include "Campaign/CCampaignFileList.h"
#include "Campaign/CQuestList.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/SampleCampaign/SampleCampaign.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// Holds no scenario, so it may go at exit, and its folder with it.
CSampleGameFolder& CampaignFuzzGame() {
    static CSampleGameFolder game;
    return game;
}

bool CampaignFuzzWriteSeeds(const std::string& package, const std::string& folder) {
    std::error_code ec;
    std::filesystem::copy_file(package, folder + "/Sample.csg",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // A campaign save: the first quest as "K2CC_Current.sg", then the rest.
    CQuestList quests;
    std::unique_ptr<CCampaignFile> file = quests.Load(package);
    if (!file || quests.Size() < 2) return false;
    CQuestList save;
    for (size_t i = 0; i < quests.Size(); ++i) {
        CQuestEntry entry = quests[i];
        if (i == 0) entry.memberName = "K2CC_Current.sg";
        save.Add(entry);
    }
    CCampaignDescription campaign;
    campaign.name = file->GetName();
    campaign.race = file->GetRaceId();
    // Members of package kind are copied by their own names: the renamed first one comes from a file.
    const std::string current = folder + "/current.sg";
    if (!ExtractQuest(0, package, current)) return false;
    CQuestList fromFile;
    for (size_t i = 0; i < save.Size(); ++i) {
        CQuestEntry entry = save[i];
        if (i == 0) {
            entry.sourceKind = CQuestEntry::kPlainFile;
            entry.sourcePath = current;
        }
        fromFile.Add(entry);
    }
    const bool ok = fromFile.SaveAs(1, campaign, folder + "/Save.csg");
    std::filesystem::remove(current, ec);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    if (!CampaignFuzzGame().Build("fuzz_campaign", error) ||
        !WriteSampleCampaign(CampaignFuzzGame().Path(), error)) {
        std::fprintf(stderr, "the sample game does not build: %s\n", error.c_str());
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !CampaignFuzzWriteSeeds(SampleCampaignPath(CampaignFuzzGame().Path()), seeds)) {
        std::fprintf(stderr, "the campaign seeds cannot be written\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kytest::FuzzScratchFile scratch("CampaignPackage", ".csg");
    if (!scratch.Write(data, size)) return 0;
    if (std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(scratch.Path())) {
        GetSaveTurn(*file);
        GetSaveDifficulty(*file);
    }
    CQuestList quests;
    std::unique_ptr<CCampaignFile> file = quests.Load(scratch.Path());
    if (file && quests.Size() > size_t(file->GetQuestCount())) std::abort();
    if (!file && quests.Size() != 0) std::abort();
    return 0;
}
