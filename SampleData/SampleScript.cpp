/*
 * Turns the sources' dialog script into the one written to the game folder, changed on request by
 * a variant text. Writing reads the whole script, then has the variant read its file, parse it
 * into an ordered list of changes and apply them to the text in memory. The output file is opened
 * only after all of that has succeeded, so a bad variant leaves the script of an earlier build in
 * place. Texts are handled as lists of lines compared byte for byte. Failures come back as false
 * with a reason in the caller's error string.
 */
#include "SampleData/SampleScript.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// Fails on a backslash at the very end and on an unknown letter after one; `out` then holds the
// part decoded so far.
bool UnescapeScriptValue(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i == in.size()) return false;
        switch (in[i]) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 's':
            out += ' ';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

// Binary mode keeps the bytes as they are, carriage returns included. An empty file counts as read
// and gives an empty text.
bool ReadScriptText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// A line break at the end adds no empty line: "a\nb\n" and "a\nb" both give two lines, while
// "a\n\nb" gives three.
std::vector<std::string> SplitScriptLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

// Adds to what the object already holds and clears nothing, so parse into a fresh object. Stops at
// the first bad line, keeping what the earlier lines set.
bool CSampleScriptVariant::Parse(const std::string& text, const std::string& source, std::string& error) {
    int number = 0;
    for (const std::string& raw : SplitScriptLines(text)) {
        ++number;
        // Skipped lines are counted too, so the number in an error is the line's place in the
        // text. The test for an empty line also guards the raw.back() below.
        if (raw.empty() || raw[0] == '#') continue;
        const size_t colon = raw.find(": ");
        const std::string where = source + ":" + std::to_string(number);
        // A key with an empty value may end in a bare colon: "with:" passes, its key is cut before
        // the colon, and the value stays empty.
        if (colon == std::string::npos && raw.back() != ':') {
            error = where + ": no \"key: value\"";
            return false;
        }
        const std::string key = raw.substr(0, colon == std::string::npos ? raw.size() - 1 : colon);
        std::string value;
        if (colon != std::string::npos && !UnescapeScriptValue(raw.substr(colon + 2), value)) {
            error = where + ": bad escape";
            return false;
        }
        if (key == "description") {
            description = value;
        } else if (key == "replace" || key == "append") {
            changes.push_back({key, value, {}});
        } else if (key == "with") {
            // Only the latest change is looked at, so an "append" between a "replace" and its
            // "with" is an error, while a "message" between them is not.
            if (changes.empty() || changes.back().kind != "replace") {
                error = where + ": \"with\" without \"replace\"";
                return false;
            }
            changes.back().with.push_back(value);
        } else if (key == "loaded") {
            std::istringstream names(value);
            std::string dialog;
            while (names >> dialog)
                loaded.push_back(dialog);
        } else if (key == "message") {
            // The flag tells an empty message from an absent one.
            hasMessage = true;
            message = value;
        } else {
            error = where + ": unknown key \"" + key + "\"";
            return false;
        }
    }
    return true;
}

bool CSampleScriptVariant::Read(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadScriptText(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    // "BrokenScript/Foo.txt" gives the name "Foo", which Apply puts in front of its error.
    name = std::filesystem::path(path).stem().string();
    return Parse(text, path, error);
}

// Changes run in their order, each on the lines the earlier ones left, so a "replace" can match a
// line appended before it. `script` is assigned only after the last change, and stays as it was on
// failure.
bool CSampleScriptVariant::Apply(std::string& script, std::string& error) const {
    std::vector<std::string> lines = SplitScriptLines(script);
    for (const Change& change : changes) {
        if (change.kind == "append") {
            lines.push_back(change.line);
            continue;
        }
        // Only the first equal line is replaced; later duplicates stay.
        auto it = std::find(lines.begin(), lines.end(), change.line);
        if (it == lines.end()) {
            error = name + ": no line \"" + change.line + "\" in the script";
            return false;
        }
        // erase answers the position after the removed line, so the replacements land in its
        // place: A, B, C with B replaced by X and Y gives A, X, Y, C.
        it = lines.erase(it);
        lines.insert(it, change.with.begin(), change.with.end());
    }
    script.clear();
    for (const std::string& line : lines)
        script += line + "\n";
    return true;
}

bool ReadSampleScript(const std::string& sourceDir, std::string& script, std::string& error) {
    const std::string path = sourceDir + "/" + kSampleScriptPath;
    if (ReadScriptText(path, script)) return true;
    error = "cannot read " + path;
    return false;
}

bool WriteSampleScript(const std::string& sourceDir, const std::string& gameDir, const std::string& variant,
                       std::string& error) {
    std::string script;
    if (!ReadSampleScript(sourceDir, script, error)) return false;
    if (!variant.empty()) {
        CSampleScriptVariant changes;
        if (!changes.Read(sourceDir + "/" + kBrokenScriptFolder + "/" + variant + ".txt", error) ||
            !changes.Apply(script, error))
            return false;
    }
    const std::filesystem::path path = std::filesystem::path(gameDir) / kSampleScriptPath;
    std::error_code ec;
    // The error code is not looked at here: without the folder the stream fails to open, and the
    // check after close reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << script;
    // Closing flushes the buffer, so the check below also sees a write that fails only then.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::vector<std::string> ListSampleScriptVariants(const std::string& sourceDir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(sourceDir) / kBrokenScriptFolder, ec)) {
        if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
