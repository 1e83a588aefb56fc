/*
 * Turns campaign packages into lists of quest entries and lists back into packages. Loading opens
 * a package, takes its quest names in order and fills an entry from each member's scenario header;
 * the quest bytes themselves stay in the package. Saving therefore goes back to the sources the
 * entries name, copies the bytes into a temporary package, and renames that over the target as the
 * last step. ReadMember, which fetches a member whole, serves both saving and extraction.
 */
#include "Campaign/CQuestList.h"

#include "Campaign/CCampaignFile.h"
#include "GlobalData/CGlobalData.h"
#include "KyPack/KyPackFile.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace {

// Copies the header block's values into the entry. The race count is checked before the entry is
// touched, which is what keeps the entry unchanged on false.
bool FillQuestEntry(CQuestEntry& entry, const CNorvastID& scenario, const SaveSummary& block) {
    const int32_t count = block.GetInt(SaveSummary::kRaceCount);
    if (count < 0 || count > SaveSummary::kMaxRaces) return false;
    const CGlobalData* data = GlobalDataGet();
    const LRaceCategoryTable* table = data ? data->GetRaceCategoryTable() : nullptr;
    // Without global data there is no table to search, and the races come out empty instead of
    // failing the read.
    auto race = [&](int32_t value) { return table ? table->Find(value) : LRaceCategory(); };
    std::vector<LRaceCategory> races;
    // Race values lie 4 bytes apart: the third (i = 2) is read at kRaces + 8.
    for (int32_t i = 0; i < count; ++i)
        races.push_back(race(block.GetInt(SaveSummary::kRaces + 4 * i)));
    entry.name = block.GetName().c_str();
    entry.description = block.GetDescription().c_str();
    entry.mapSize = block.GetMapSize();
    entry.scenarioId = scenario;
    entry.difficulty = block.GetGameDifficulty();
    entry.turn = block.GetShort(SaveSummary::kCurrentTurn);
    entry.races = std::move(races);
    entry.playerRace = race(block.GetInt(SaveSummary::kPlayers + SaveSummary::kPlayerRace));
    return true;
}

// Reads a member whole; false when it is missing or does not read.
bool ReadMember(const CCampaignFile& package, const std::string& member, std::vector<uint8_t>& bytes) {
    if (!package.HasMember(member)) return false;
    const uint32_t size = package.GetMemberSize(member);
    const int handle = package.OpenMember(member);
    if (handle < 0) return false;
    bytes.resize(size);
    size_t done = 0;
    // read() may deliver less than asked, so it is repeated from where it stopped. An error or an
    // early end leaves `done` below `size`, which makes the result false; a member of size 0
    // succeeds with no bytes.
    while (done < size) {
        const ssize_t got = read(handle, bytes.data() + done, size - done);
        if (got <= 0) break;
        done += size_t(got);
    }
    KyPackCloseFile(handle);
    return done == size;
}

} // namespace

bool ReadQuestEntryFromFile(CQuestEntry& entry, const std::string& path) {
    CNorvastID scenario;
    SaveSummary block;
    return ReadScenarioFileHeader(path.c_str(), &scenario, &block, nullptr, nullptr) &&
           FillQuestEntry(entry, scenario, block);
}

bool ReadQuestEntry(CQuestEntry& entry, int handle, uint64_t size) {
    CNorvastID scenario;
    SaveSummary block;
    return ReadScenarioFileHeaderFrom(handle, size, &scenario, &block, nullptr, nullptr) &&
           FillQuestEntry(entry, scenario, block);
}

std::unique_ptr<CCampaignFile> CQuestList::Load(const std::string& path) {
    m_entries.clear();
    std::unique_ptr<CCampaignFile> package = CCampaignFile::Open(path);
    if (!package) return nullptr;
    for (const std::string& name : package->GetQuestNames()) {
        // A listed quest without its member means a broken package and fails the whole load,
        // unlike a header that does not read, which costs just that quest.
        const int handle = package->HasMember(name) ? package->OpenMember(name) : -1;
        if (handle < 0) {
            m_entries.clear();
            return nullptr;
        }
        CQuestEntry entry;
        entry.memberName = name;
        entry.sourceKind = CQuestEntry::kInPackage;
        entry.sourcePath = package->GetPath();
        // The entry is added when its header reads; the descriptor is closed below in either case.
        if (ReadQuestEntry(entry, handle, package->GetMemberSize(name))) m_entries.push_back(entry);
        KyPackCloseFile(handle);
    }
    return package;
}

bool CQuestList::SaveAs(uint8_t saveFlag, const CCampaignDescription& campaign,
                        const std::string& target) const {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(target).parent_path();
    // A bare file name such as "a.csg" has an empty parent path. The temporary file must share the
    // target's folder so that the final rename stays within one file system.
    if (folder.empty()) folder = ".";
    std::string temp = (folder / "K2_XXXXXX").string();
    // mkstemp writes the chosen name over the six X and creates the file. Its descriptor is not
    // needed, as the package functions open the file by name.
    const int made = mkstemp(temp.data());
    if (made < 0) return false;
    close(made);
    bool ok = CreateCampaignFile(campaign.name, temp, saveFlag) == 0;
    std::unique_ptr<CCampaignFile> package = ok ? CCampaignFile::Open(temp) : nullptr;
    ok = ok && package;
    std::vector<std::string> names;
    std::unique_ptr<CCampaignFile> source;
    bool sourceTried = false;
    for (size_t i = 0; ok && i < m_entries.size(); ++i) {
        const CQuestEntry& entry = m_entries[i];
        if (entry.sourceKind == CQuestEntry::kPlainFile) {
            ok = package->AddQuestFromFile(entry.memberName, entry.sourcePath);
        } else if (entry.sourceKind == CQuestEntry::kInPackage) {
            // The source package is opened once, at the first entry that needs it. Later entries
            // of this kind read from it whatever their own source path says.
            if (!sourceTried) {
                sourceTried = true;
                source = CCampaignFile::Open(entry.sourcePath);
            }
            std::vector<uint8_t> bytes;
            // A member of no bytes counts as a failure here, so an empty quest is never copied.
            ok = source && ReadMember(*source, entry.memberName, bytes) && !bytes.empty() &&
                 package->AddQuest(entry.memberName, bytes.data(), uint32_t(bytes.size()));
        }
        names.push_back(entry.memberName);
    }
    // Closed before the rename, because the target may be the very package the quests came from.
    source.reset();
    if (ok) {
        package->SetName(campaign.name);
        package->SetDescription(campaign.description);
        package->SetAuthor(campaign.author);
        package->SetLevel(campaign.level);
        package->SetRaceId(campaign.race);
        // The names in list order become the new package's play order. The header is written last,
        // after the setters above have given it the campaign's values.
        ok = package->WriteOrder(names) && package->WriteHeader();
    }
    package.reset();
    std::error_code ec;
    // The comma expression runs the rename and then yields whether it left no error.
    if (ok) ok = (fs::rename(temp, target, ec), !ec);
    // After a successful rename nothing is left under this name and the call does nothing; after a
    // failure it deletes the unfinished package.
    fs::remove(temp, ec);
    return ok;
}

bool ExtractQuest(int32_t position, const std::string& package, const std::string& destination) {
    std::unique_ptr<CCampaignFile> file = CCampaignFile::Open(package);
    if (!file || position < 0 || position >= file->GetQuestCount()) return false;
    std::vector<uint8_t> bytes;
    // The quest is read whole before the destination is opened, so a bad position or an unreadable
    // member neither creates nor truncates that file.
    if (!ReadMember(*file, file->GetQuestNames()[size_t(position)], bytes)) return false;
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is buffered. A failure there also marks the stream, so the test below
    // covers the write and the close together.
    out.close();
    return bool(out);
}
