/*
 * Loads one race's section of a text file into a city store: building lines first, then picture
 * lines that attach to those buildings. LoadCapitalLayers finds the heading and walks the lines
 * with a single index, handing each entry to CapitalReadLayerInfo or CapitalReadLayer. The order
 * matters, because a picture line fails when its building is not in the store. Nothing is rolled
 * back, so a false answer can leave the store partly filled.
 */
#include "ImgLib/CapitalLayers.h"

#include "CityLib/CCityData.h"
#include "GlobalData/CNorvastID.h"
#include "KyFile/CStdFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr size_t kCapitalLineLimit = 499;
constexpr const char* kCapitalSeparators = " ,\t\n\r";

const char* CapitalRaceWord(const LRaceCategory& race) {
    if (race == LRaceCategory::L_HERETIC) return "HERETIC";
    if (race == LRaceCategory::L_HUMAN) return "HUMAN";
    if (race == LRaceCategory::L_DWARF) return "DWARF";
    if (race == LRaceCategory::L_UNDEAD) return "UNDEAD";
    return nullptr;
}

// The file's lines without their ends; false when it does not open or a line is too long.
bool CapitalReadLines(const char* path, std::vector<std::string>& lines) {
    CStdFile file;
    if (!path || !file.Open(path, true, false, 0)) return false;
    std::string text(file.GetSize(), '\0');
    const uint32_t read = text.empty() ? 0 : file.Read(text.data(), static_cast<uint32_t>(text.size()));
    file.Close();
    // A short read is a failure. An empty file passes with no lines, and LoadCapitalLayers then
    // fails for want of a heading.
    if (read != text.size()) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line counts even without a line break; a break at the very end of the file adds
        // no empty line after it.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Measured after the line end is removed, so 499 characters of text still pass.
        if (line.size() > kCapitalLineLimit) return false;
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

bool CapitalStartsWith(const std::string& line, const char* prefix) {
    return strncasecmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The value of a "key=value" line whose key is `key` (case ignored), leading white space skipped.
bool CapitalKeyValue(const std::string& line, const char* key, std::string& value) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string name = line.substr(0, eq);
    // Only white space between the key and the equals sign is dropped; a line indented before its
    // key does not match.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    if (strcasecmp(name.c_str(), key) != 0) return false;
    size_t at = eq + 1;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    value = line.substr(at);
    return true;
}

// A whole token as a decimal int.
bool CapitalInt(const char* token, int32_t& out) {
    if (!token || !*token) return false;
    // strtol reports overflow through errno and does not reset it on success, so an older error
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(token, &end, 10);
    // Anything left after the digits refuses the token. The explicit range matters where long is
    // wider than 32 bits.
    if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool CapitalCount(const std::string& line, const char* key, int32_t& count) {
    std::string value;
    if (!CapitalKeyValue(line, key, value)) return false;
    // CapitalInt accepts nothing after the digits, so trailing separators go first: "12 , "
    // becomes "12".
    while (!value.empty() && std::strchr(kCapitalSeparators, value.back()))
        value.pop_back();
    return CapitalInt(value.c_str(), count) && count >= 0;
}

// The value tokens of a line, in order.
class CapitalTokens {
public:
    // strtok_r writes into its input, hence the private copy of the text. Runs of separators count
    // as one, so "a,,b" gives two tokens and an empty field cannot hold a place: the fields after
    // it move up.
    explicit CapitalTokens(const std::string& value) {
        std::vector<char> text(value.begin(), value.end());
        text.push_back('\0');
        char* save = nullptr;
        for (char* t = strtok_r(text.data(), kCapitalSeparators, &save); t;
             t = strtok_r(nullptr, kCapitalSeparators, &save))
            m_tokens.emplace_back(t);
    }
    // The pointer refers to a string held by this object and is valid as long as the object lives,
    // since the list does not change after construction.
    const char* Next() { return m_next < m_tokens.size() ? m_tokens[m_next++].c_str() : nullptr; }
    bool Flag(bool& out) {
        const char* t = Next();
        if (!t || (std::strcmp(t, "0") != 0 && std::strcmp(t, "1") != 0)) return false;
        out = t[0] == '1';
        return true;
    }
    // A missing token is the empty identifier.
    bool Id(CNorvastID& out) {
        const char* t = Next();
        if (!t) {
            out = CNorvastID();
            return true;
        }
        out = CNorvastID::FromString(t);
        return !out.IsInvalid();
    }
    bool Int(int32_t& out) { return CapitalInt(Next(), out); }
    bool Point(CKyPoint& out) { return Int(out.x) && Int(out.y); }

private:
    std::vector<std::string> m_tokens;
    size_t m_next = 0;
};

// The text between "LAYERINFO_" and the equals sign is not checked. The 0/1 token must be valid,
// but its value is not stored.
bool CapitalReadLayerInfo(CCityData& store, const LRaceCategory& race, const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    CapitalTokens tokens(line.substr(eq + 1));
    bool flag = false;
    CNorvastID id, replaced;
    if (!tokens.Flag(flag) || !tokens.Id(id) || !tokens.Id(replaced)) return false;
    CCityBuilding* building = store.Add(race, id);
    if (!building) return false;
    building->SetReplaced(replaced);
    return true;
}

// The caller must have matched "LAYER_" already, as the number is cut out from position 6 up to
// the equals sign: "LAYER_12=" gives "12".
bool CapitalReadLayer(CCityData& store, const LRaceCategory& race, const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string number = line.substr(6, eq - 6);
    char* end = nullptr;
    errno = 0;
    const long layerNumber = std::strtol(number.c_str(), &end, 10);
    // Text after the digits is tolerated, so "LAYER_12 =" also gives 12, but at least one digit is
    // required.
    if (end == number.c_str() || errno || layerNumber < 0 || layerNumber > INT32_MAX - 1) return false;
    CapitalTokens tokens(line.substr(eq + 1));
    CNorvastID id;
    if (!tokens.Id(id)) return false;
    const char* name = tokens.Next();
    if (!name || std::strlen(name) < 1 || std::strlen(name) > 14) return false;
    const std::string picture = name;
    bool imageFlag = false, sound = false;
    CKyPoint position, pair, areaStart, areaEnd;
    if (!tokens.Flag(imageFlag) || !tokens.Point(position)) return false;
    // The label is a single token, so it cannot contain blanks or commas.
    const char* label = tokens.Next();
    if (!label) return false;
    const std::string text = label;
    if (!tokens.Point(pair) || !tokens.Flag(sound) || !tokens.Point(areaStart) || !tokens.Point(areaEnd))
        return false;
    CCityBuilding* building = store.Find(race, id);
    if (!building) return false;
    // Created only after every token has been read and the building found, so the failing returns
    // above have no layer to release.
    auto* layer = new CCityLayer;
    layer->SetName(picture.c_str());
    layer->SetImageFlag(imageFlag);
    layer->SetPosition(position);
    layer->SetLayer(static_cast<int32_t>(layerNumber));
    layer->SetHasSound(sound);
    layer->SetDelay(pair.x, pair.y);
    layer->SetArea(areaStart, areaEnd);
    layer->SetLabel(text);
    return building->AddLayer(layer);
}

} // namespace

// A race without a word fails before the file is opened.
bool LoadCapitalLayers(CCityData& store, const char* path, const LRaceCategory& race) {
    const char* word = CapitalRaceWord(race);
    std::vector<std::string> lines;
    if (!word || !CapitalReadLines(path, lines)) return false;
    size_t at = 0;
    // Only the race word's length is compared, so a longer word that starts with it also heads it.
    while (at < lines.size() && !(lines[at].size() > 0 && lines[at][0] == '[' &&
                                  strncasecmp(lines[at].c_str() + 1, word, std::strlen(word)) == 0))
        ++at;
    if (at == lines.size()) return false;
    ++at;
    int32_t count = 0;
    // The count must stand directly below the heading; not even a blank line is skipped here.
    if (at == lines.size() || !CapitalCount(lines[at], "LayerInfoCount", count)) return false;
    ++at;
    // A count that the file or the next section ends before counts as read.
    auto sectionEnds = [&] { return at == lines.size() || (!lines[at].empty() && lines[at][0] == '['); };
    // The index moves over every line, but read grows only on matching ones, so blank or foreign
    // lines between entries do no harm. With a count of 2 and one blank line between the entries,
    // the index advances by three and stops on the line after the second entry.
    for (int32_t read = 0; read < count; ++at) {
        if (sectionEnds()) return true;
        if (!CapitalStartsWith(lines[at], "LAYERINFO_")) continue;
        if (!CapitalReadLayerInfo(store, race, lines[at])) return false;
        ++read;
    }
    // This line must follow the last counted entry at once. If LayerInfoCount is smaller than the
    // number of entries, a leftover "LAYERINFO_" line is met here and the load fails.
    if (at == lines.size() || !CapitalCount(lines[at], "LayerCount", count)) return false;
    ++at;
    for (int32_t read = 0; read < count; ++at) {
        if (sectionEnds()) return true;
        if (!CapitalStartsWith(lines[at], "LAYER_")) continue;
        if (!CapitalReadLayer(store, race, lines[at])) return false;
        ++read;
    }
    return true;
}

bool LoadCapitalLayers(const char* path, const LRaceCategory& race) {
    refcount_ptr<CCityData> store = CCityData::GetRef();
    return LoadCapitalLayers(*store, path, race);
}

bool LoadCapitalData(CCityData& store, const char* path) {
    // The file is opened and read anew for each race, and the sections may stand in any order in
    // it. Races loaded before a failure stay in the store, and Validate is then not reached.
    for (const LRaceCategory* race : {&LRaceCategory::L_HERETIC, &LRaceCategory::L_HUMAN,
                                      &LRaceCategory::L_DWARF, &LRaceCategory::L_UNDEAD})
        if (!LoadCapitalLayers(store, path, *race)) return false;
    return store.Validate();
}
