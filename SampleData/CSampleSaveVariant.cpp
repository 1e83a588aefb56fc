/*
 * Reads a variant's text into a list of edits and an expected message, runs the edits over a byte
 * buffer and lists the variants of a folder. LoadSampleSaveVariant checks the name, empties the
 * variant and calls Read, which takes the name from the path and hands the text to Parse; Apply
 * then replays the edits in the order of their lines. Parse settles the form of each value, so
 * Apply checks only what depends on the bytes: offsets, room and matches. The line number kept in
 * each edit lets Apply name the line that failed.
 */
#include "SampleData/CSampleSaveVariant.h"

#include "SampleData/CSampleTable.h"
#include "SampleData/CSampleVariant.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace {

// Resolves \\, \0 and \xNN.
bool SaveVariantUnescapeBytes(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i >= in.size()) return false;
        if (in[i] == '\\') {
            out += '\\';
        } else if (in[i] == '0') {
            out += '\0';
        } else if (in[i] == 'x' && i + 2 < in.size() &&
                   std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            // For \x41 i stands on the x, the two digits give 65 and the byte 'A' is added; i then
            // moves to the last digit and the loop steps past it. Exactly two digits are read, so
            // \x412 gives 'A' and '2'.
            out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Accepts a decimal number only when the whole text is used up and the value lies within low and
// high, both included; out is left alone on failure. errno is cleared first because strtoll sets
// it on overflow but does not reset it on success.
bool SaveVariantNumber(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end || errno == ERANGE || value < low || value > high) return false;
    out = value;
    return true;
}

} // namespace

// Appends to edits and leaves description alone when the text has none, so it expects a fresh
// variant. On failure the fields read before the bad line stay filled.
bool CSampleSaveVariant::Parse(const std::string& text, const std::string& source, std::string& error) {
    std::stringstream in(text);
    std::string line;
    int number = 0;
    bool haveMessage = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = source + " line " + std::to_string(number) + ": ";
        const size_t colon = line.find(':');
        if (colon == std::string::npos || (colon + 1 < line.size() && line[colon + 1] != ' ')) {
            error = where + "not \"key: value\"";
            return false;
        }
        const std::string key = line.substr(0, colon);
        // With "truncate:" the colon is at index 8 and the size is 9, so 10 <= 9 fails and the
        // value is empty; with "at: 16" the value starts at index 4.
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (key == "description") {
            description = value;
            continue;
        }
        if (key == "message") {
            if (!UnescapeVariantMessage(value, message)) {
                error = where + "bad escape in the message (only \\n and \\\\)";
                return false;
            }
            haveMessage = true;
            continue;
        }
        Edit edit;
        edit.kind = key;
        edit.line = number;
        bool ok = true;
        if (key == "at") {
            edit.atEnd = value == "end";
            ok = edit.atEnd || SaveVariantNumber(value, 0, INT32_MAX, edit.number);
        } else if (key == "skip") {
            ok = SaveVariantNumber(value, INT32_MIN, INT32_MAX, edit.number);
        } else if (key == "int") {
            // Signed and unsigned spellings are both taken: -1 and 4294967295 end up as the same
            // four FF bytes in Apply.
            ok = SaveVariantNumber(value, INT32_MIN, UINT32_MAX, edit.number);
        } else if (key == "cut") {
            ok = SaveVariantNumber(value, 1, INT32_MAX, edit.number);
        } else if (key == "field" || key == "find" || key == "text") {
            if (!SaveVariantUnescapeBytes(value, edit.text)) {
                error = where + "bad escape (only \\\\, \\0 and \\xNN)";
                return false;
            }
            // An empty text would match at once in a search and write nothing, so it is refused
            // here.
            ok = !edit.text.empty();
        } else if (key == "truncate") {
            ok = value.empty();
        } else {
            error = where + "unknown key \"" + key + "\"";
            return false;
        }
        if (!ok) {
            error = where + "bad value for " + key;
            return false;
        }
        edits.push_back(edit);
    }
    if (edits.empty() || !haveMessage) {
        error = source + ": a variant needs at least one edit and a message";
        return false;
    }
    return true;
}

bool CSampleSaveVariant::Read(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadSourceFile(path, text, error)) return false;
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // BrokenSave/foo.txt gives "foo", which Apply puts in front of its error messages.
    name = file.substr(0, file.rfind('.'));
    return Parse(text, path, error);
}

// Works in place, so a failed edit leaves the earlier ones in the bytes. Every branch keeps cursor
// at or below bytes.size(), also after cut and truncate shrink them; the checks that subtract
// cursor from the size rely on this, as the unsigned difference would otherwise wrap to a huge
// number.
bool CSampleSaveVariant::Apply(std::vector<uint8_t>& bytes, std::string& error, bool withFieldNames) const {
    size_t cursor = 0;
    for (const Edit& edit : edits) {
        const std::string where = name + " line " + std::to_string(edit.line) + ": ";
        auto search = [&](size_t from, const std::string& text) {
            if (from > bytes.size()) return bytes.end();
            // Bytes from 0x80 up are negative as char: compared as unsigned.
            return std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), text.begin(),
                               text.end(),
                               [](uint8_t byte, char c) { return byte == static_cast<uint8_t>(c); });
        };
        if (edit.kind == "at") {
            const uint64_t to = edit.atEnd ? bytes.size() : static_cast<uint64_t>(edit.number);
            if (to > bytes.size()) {
                error = where + "offset " + std::to_string(to) + " is beyond the file";
                return false;
            }
            cursor = static_cast<size_t>(to);
        } else if (edit.kind == "field" || edit.kind == "find") {
            const bool field = edit.kind == "field";
            if (field && !withFieldNames) {
                error = where + "the bytes have no field names";
                return false;
            }
            // A field is searched from the end of the header wherever the cursor is, so it is
            // always the first match there; find goes on from the cursor.
            auto it = search(field ? static_cast<size_t>(kScenarioFileHeaderSize) : cursor, edit.text);
            if (it == bytes.end()) {
                error = where + "\"" + edit.text + "\" not found";
                return false;
            }
            // find leaves the cursor on the match, so the same find again stays there; a skip in
            // between is needed to reach the next one.
            cursor = static_cast<size_t>(it - bytes.begin()) + (field ? edit.text.size() : 0);
        } else if (edit.kind == "skip") {
            // Signed arithmetic, so that a cursor of 2 and a skip of -4 give -2 and are refused
            // instead of wrapping.
            const int64_t to = static_cast<int64_t>(cursor) + edit.number;
            if (to < 0 || static_cast<uint64_t>(to) > bytes.size()) {
                error = where + "the cursor leaves the file";
                return false;
            }
            cursor = static_cast<size_t>(to);
        } else if (edit.kind == "int" || edit.kind == "text") {
            std::string written = edit.text;
            if (edit.kind == "int") {
                const uint32_t value = static_cast<uint32_t>(edit.number);
                written.clear();
                for (int i = 0; i < 4; ++i)
                    written += static_cast<char>((value >> (8 * i)) & 0xFF);
            }
            if (written.size() > bytes.size() - cursor) {
                error = where + "the write goes beyond the file";
                return false;
            }
            std::copy(written.begin(), written.end(), bytes.begin() + static_cast<std::ptrdiff_t>(cursor));
            cursor += written.size();
        } else if (edit.kind == "cut") {
            if (static_cast<uint64_t>(edit.number) > bytes.size() - cursor) {
                error = where + "the cut goes beyond the file";
                return false;
            }
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(cursor),
                        bytes.begin() +
                            static_cast<std::ptrdiff_t>(cursor + static_cast<size_t>(edit.number)));
        } else if (edit.kind == "truncate") {
            bytes.resize(cursor);
        }
    }
    return true;
}

// The search goes on behind the inserted path, so a path that itself holds %FILE% is not replaced
// again, which would never end.
std::string CSampleSaveVariant::ExpectedMessage(const std::string& path) const {
    static const std::string kTag = "%FILE%";
    std::string out = message;
    for (size_t at = out.find(kTag); at != std::string::npos; at = out.find(kTag, at + path.size()))
        out.replace(at, kTag.size(), path);
    return out;
}

bool LoadSampleSaveVariant(const std::string& sourceDir, const std::string& name, CSampleSaveVariant& variant,
                           std::string& error, const std::string& folder) {
    // A name is a plain file name of the folder, nothing that leads elsewhere.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.') {
        error = "bad variant name \"" + name + "\"";
        return false;
    }
    variant = CSampleSaveVariant();
    return variant.Read(sourceDir + "/" + folder + "/" + name + ".txt", error);
}

std::vector<std::string> ListSampleSaveVariants(const std::string& sourceDir, const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const fs::directory_entry& file : fs::directory_iterator(sourceDir + "/" + folder, ec))
        if (file.is_regular_file() && file.path().extension() == ".txt")
            names.push_back(file.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}
