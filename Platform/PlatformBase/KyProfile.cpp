/*
 * Reads and edits ini files by loading the whole file into a list of lines, locating a section as
 * a range of line indexes and then a key inside it. Reads and writes share this search, so a write
 * replaces the same line a read would answer from. Edits happen on the list in memory, and
 * WriteProfileLines then puts the whole list on disk. Nothing is cached between calls: each one
 * that gets past its argument checks reads the file again.
 */
#include "PlatformBase/KyProfile.h"

#include "PlatformBase/KyPath.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace ky {

namespace {

// The file's lines without their ends, and the end its first line used.
struct ProfileLines {
    std::vector<std::string> lines;
    // Stays "\r\n" for a new file, an empty one, or one whose only line has no line end.
    std::string eol = "\r\n";
    bool exists = false;
};

std::string_view ProfileTrim(std::string_view text) {
    const char* blanks = " \t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool ProfileSameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

ProfileLines ReadProfileLines(const std::string& path) {
    ProfileLines file;
    std::ifstream in(path, std::ios::binary);
    if (!in) return file;
    file.exists = true;
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    bool first = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool lastLine = end == std::string::npos;
        if (lastLine) end = text.size();
        std::string line = text.substr(start, end - start);
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        if (first && !lastLine) file.eol = cr ? "\r\n" : "\n";
        first = false;
        file.lines.push_back(std::move(line));
        start = end + 1;
    }
    return file;
}

// The name of a section line ("[name]"), or false for any other line.
bool ProfileSectionName(const std::string& line, std::string_view& name) {
    const std::string_view text = ProfileTrim(line);
    if (text.empty() || text.front() != '[') return false;
    const size_t close = text.find(']');
    // For "[ab]" close is 3, so two characters from index 1 are taken; without a ']' the rest of
    // the line is the name.
    name = ProfileTrim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// The key and value of a key line; false for blank, comment and other lines.
bool ProfileKeyLine(const std::string& line, std::string_view& key, std::string_view& value) {
    const std::string_view text = ProfileTrim(line);
    if (text.empty() || text.front() == ';') return false;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return false;
    key = ProfileTrim(text.substr(0, equals));
    value = ProfileTrim(text.substr(equals + 1));
    // Blanks were trimmed before this, so those inside the quotes survive. The size check keeps a
    // lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

// Where a section lies: its header line and the line after its last line; header npos when absent.
struct ProfileSection {
    size_t header = std::string::npos;
    size_t end = 0;
};

ProfileSection FindProfileSection(const ProfileLines& file, std::string_view section) {
    ProfileSection found;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        std::string_view name;
        if (!ProfileSectionName(file.lines[i], name)) continue;
        // The next header of any name ends the section, so a later section with the same name is
        // not searched.
        if (found.header != std::string::npos) {
            found.end = i;
            return found;
        }
        if (ProfileSameName(name, section)) found.header = i;
    }
    found.end = file.lines.size();
    return found;
}

// Answers the line index, or npos. The view put in `value` points into `file.lines`, so it holds
// only while those lines live unchanged.
size_t FindProfileKey(const ProfileLines& file, const ProfileSection& section, std::string_view key,
                      std::string_view* value) {
    // Without this check npos + 1 would wrap to 0 and the search would cover the whole file.
    if (section.header == std::string::npos) return std::string::npos;
    for (size_t i = section.header + 1; i < section.end; ++i) {
        std::string_view name;
        std::string_view text;
        if (ProfileKeyLine(file.lines[i], name, text) && ProfileSameName(name, key)) {
            if (value) *value = text;
            return i;
        }
    }
    return std::string::npos;
}

bool WriteProfileLines(const ProfileLines& file, const std::string& path) {
    // The process id keeps two processes from writing the same temporary file, and staying in the
    // target's folder lets rename replace the target in one step.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    bool ok = true;
    for (const std::string& line : file.lines) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
             std::fwrite(file.eol.data(), 1, file.eol.size(), out) == file.eol.size();
    }
    // fclose flushes what is still buffered, so a full disk may show only here. It stands before
    // `ok` so that the file is closed after a failed write too.
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

} // namespace

std::string ReadProfileString(const char* section, const char* key, const char* defaultValue,
                              const char* path) {
    const std::string fallback = defaultValue ? defaultValue : "";
    if (!section || !key || !path) return fallback;
    const ProfileLines file = ReadProfileLines(MapPath(path));
    std::string_view value;
    if (FindProfileKey(file, FindProfileSection(file, section), key, &value) == std::string::npos)
        return fallback;
    // The copy is made before `file`, which owns the characters, goes out of scope.
    return std::string(value);
}

uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                          uint32_t size, const char* path) {
    if (!buffer || size == 0) return 0;
    const std::string value = ReadProfileString(section, key, defaultValue, path);
    // "250" with a size of 3 gives a count of 2, leaving the last byte for the terminator.
    const size_t count = value.size() < size ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<uint32_t>(count);
}

// A name or value that would break the line it is written into (or, in a name, be read back as
// another name) is refused rather than written.
bool ProfileFitsLine(const char* text, const char* refused) {
    // Null passes, as it stands for a removal in WriteProfileString.
    return !text || std::strpbrk(text, refused) == nullptr;
}

bool WriteProfileString(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !*section || !path || !*path || (key && !*key)) return false;
    // "Def=Player" as a key would be read back as "Def", and "Set]tings" as the section "Set".
    if (!ProfileFitsLine(section, "\r\n]") || !ProfileFitsLine(key, "\r\n=") ||
        !ProfileFitsLine(value, "\r\n"))
        return false;
    const std::string mapped = MapPath(path);
    ProfileLines file = ReadProfileLines(mapped);
    const ProfileSection found = FindProfileSection(file, section);
    if (!key) {
        // Removing what is not there succeeds without touching or creating the file.
        if (found.header == std::string::npos) return true;
        // The range runs up to the next header, so blank lines between the two go as well.
        file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(found.header),
                         file.lines.begin() + static_cast<std::ptrdiff_t>(found.end));
        return WriteProfileLines(file, mapped);
    }
    const size_t line = FindProfileKey(file, found, key, nullptr);
    if (!value) {
        if (line == std::string::npos) return true;
        file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(line));
        return WriteProfileLines(file, mapped);
    }
    const std::string entry = std::string(key) + "=" + value;
    if (line != std::string::npos) {
        file.lines[line] = entry;
    } else if (found.header != std::string::npos) {
        // After the section's last line that is not blank, so that a blank line before the next
        // section stays where it is.
        size_t at = found.end;
        // Stops below the header, so that a section of blank lines only gets its key directly
        // after it.
        while (at > found.header + 1 && ProfileTrim(file.lines[at - 1]).empty())
            --at;
        file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
        if (!file.lines.empty() && !ProfileTrim(file.lines.back()).empty()) file.lines.emplace_back();
        file.lines.push_back("[" + std::string(section) + "]");
        file.lines.push_back(entry);
    }
    return WriteProfileLines(file, mapped);
}

} // namespace ky
