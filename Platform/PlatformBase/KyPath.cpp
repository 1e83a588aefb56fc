/*
 * Turns a path with backslashes and arbitrary letter case into one that names real entries,
 * walking it component by component. MapPath tries the path with its slashes converted first; only
 * a miss or a doubled separator leads to the walk, which scans a folder just for components
 * without an exact match.
 */
#include "PlatformBase/KyPath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace ky {

namespace {

bool Exists(const std::string& p) {
    struct stat st;
    // lstat does not follow a final symbolic link, so a dangling link still counts as an existing
    // name.
    return lstat(p.c_str(), &st) == 0;
}

// Finds the entry of `folder` whose name equals `name` ignoring ASCII letter case.
// Several candidates: the byte-wise smallest wins, so the choice does not depend on readdir order.
bool FindCaseInsensitive(const std::string& folder, const std::string& name, std::string& found) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            if (!ok || found.compare(e->d_name) > 0) found = e->d_name;
            ok = true;
        }
    }
    closedir(d);
    return ok;
}

} // namespace

std::string MapPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty() || (p.find("//") == std::string::npos && Exists(p))) return p;

    std::string out = p[0] == '/' ? "/" : "";
    bool resolving = true;
    size_t pos = 0;
    while (pos < p.size()) {
        size_t next = p.find('/', pos);
        if (next == std::string::npos) next = p.size();
        std::string comp = p.substr(pos, next - pos);
        pos = next + 1;
        if (comp.empty()) continue; // doubled separators
        std::string folder = out.empty() ? "." : out;
        std::string prefix = out.empty() || out.back() == '/' ? out : out + "/";
        std::string candidate = prefix + comp;
        if (resolving && comp != "." && comp != ".." && !Exists(candidate)) {
            std::string found;
            if (FindCaseInsensitive(folder, comp, found))
                candidate = prefix + found;
            else
                resolving = false; // nothing below a missing component can exist
        }
        // The resolved path so far becomes the folder in which the next component is looked up.
        out = candidate;
    }
    // The walk drops a trailing slash, so it is put back here: "globals/SUB/" gives "Globals/Sub"
    // and then "Globals/Sub/".
    if (p.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    // An empty folder gets no slash, which would turn a relative name into an absolute one.
    if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
    out += name;
    return out;
}

} // namespace ky
