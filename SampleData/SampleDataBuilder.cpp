/*
 * Turns the CSV sources into the dBASE tables of a game folder. The tables travel as a map from
 * game-folder path to table: loading fills it, a variant edits a copy of it, and writing stores
 * its entries under their keys. BuildSampleGame runs these steps in order and stops at the first
 * one that reports a failure. Reading a game folder's tables back gives the same kind of map, so
 * it can be written the same way.
 */
#include "SampleData/SampleDataBuilder.h"

#include "SampleData/SampleScript.h"
#include "SampleData/SampleSettings.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

#ifndef KY_SAMPLE_DATA_DIR
// A relative path: without a definition from the build, the sources are looked up from the working
// directory.
#define KY_SAMPLE_DATA_DIR "SampleData"
#endif

std::string SampleDataSourceDir() {
    return KY_SAMPLE_DATA_DIR;
}

// Looks exactly one folder level below `sourceDir`, so CSV files lying directly in it are passed
// over, as are the .txt files of the variants. After a failure the map may hold the tables read so
// far.
bool LoadSampleTables(const std::string& sourceDir, std::map<std::string, CSampleTable>& tables,
                      std::string& error) {
    tables.clear();
    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::directory_entry& folder : fs::directory_iterator(sourceDir, ec)) {
        if (!folder.is_directory()) continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), ec))
            if (file.is_regular_file() && file.path().extension() == ".csv") files.push_back(file.path());
    }
    if (ec) {
        error = "cannot list " + sourceDir + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the reading order, and so the first bad file
    // reported, the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        CSampleTable table;
        if (!table.ReadCsv(file.string(), error)) return false;
        table.name = file.stem().string() + ".dbf";
        tables[file.parent_path().filename().string() + "/" + table.name] = std::move(table);
    }
    if (tables.empty()) {
        error = "no tables in " + sourceDir;
        return false;
    }
    return true;
}

bool LoadSampleVariant(const std::string& sourceDir, const std::string& name, CSampleVariant& variant,
                       std::string& error, const std::string& folder) {
    // A name is a plain file name of the folder, nothing that leads elsewhere.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.') {
        error = "bad variant name \"" + name + "\"";
        return false;
    }
    // Starts from a fresh object so that nothing of an earlier variant is left in it.
    variant = CSampleVariant();
    return variant.Read(sourceDir + "/" + folder + "/" + name + ".txt", error);
}

// A folder that cannot be opened gives an empty list, not an error.
std::vector<std::string> ListSampleVariants(const std::string& sourceDir, const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& file : fs::directory_iterator(sourceDir + "/" + folder, ec))
        if (file.is_regular_file() && file.path().extension() == ".txt")
            names.push_back(file.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Adds to the map without clearing it, so several folders can be gathered in one. The key keeps
// the file's own letter case, which leads a later write back to the same file.
bool ReadGameTables(const std::string& gameDir, const std::string& folder,
                    std::map<std::string, CSampleTable>& tables, std::string& error) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(gameDir) / folder, ec);
    if (ec) {
        error = "cannot read " + (fs::path(gameDir) / folder).string() + ": " + ec.message();
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            error = "cannot read " + (fs::path(gameDir) / folder).string() + ": " + ec.message();
            return false;
        }
        const std::string file = it->path().filename().string();
        // The length check comes before the step back of four characters, which would otherwise
        // start before a shorter name.
        if (!it->is_regular_file() || file.size() < 4 ||
            strcasecmp(file.c_str() + file.size() - 4, ".dbf") != 0)
            continue;
        CSampleTable table;
        if (!table.ReadDbf(it->path().string(), error)) return false;
        table.name = file;
        tables[folder + "/" + file] = std::move(table);
    }
    return true;
}

bool WriteSampleTables(const std::map<std::string, CSampleTable>& tables, const std::string& gameDir,
                       const std::map<std::string, CSampleTable>* removedFrom, std::string& error) {
    std::error_code ec;
    for (const auto& [path, table] : tables) {
        fs::path target = fs::path(gameDir) / path;
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "cannot make " + target.parent_path().string() + ": " + ec.message();
            return false;
        }
        if (!table.WriteDbf(target.string(), error)) return false;
    }
    if (removedFrom) {
        // A path in `removedFrom` but not in `tables` is one the variant dropped. The file may
        // never have been written, and fs::remove does not count a missing file as an error.
        for (const auto& [path, table] : *removedFrom) {
            if (tables.count(path)) continue;
            fs::remove(fs::path(gameDir) / path, ec);
        }
    }
    return true;
}

bool BuildSampleGame(const std::string& sourceDir, const std::string& gameDir, const std::string& variant,
                     std::string& error) {
    std::map<std::string, CSampleTable> sources;
    if (!LoadSampleTables(sourceDir, sources, error)) return false;
    if (variant.empty())
        return WriteSampleTables(sources, gameDir, nullptr, error) && WriteSampleSettings(gameDir, error) &&
               WriteSampleScript(sourceDir, gameDir, "", error);
    CSampleVariant changes;
    if (!LoadSampleVariant(sourceDir, variant, changes, error)) return false;
    // The variant works on a copy because the write below compares it with `sources` to find the
    // removed tables.
    std::map<std::string, CSampleTable> changed = sources;
    if (!changes.Apply(changed, error)) return false;
    return WriteSampleTables(changed, gameDir, &sources, error) && WriteSampleSettings(gameDir, error) &&
           WriteSampleScript(sourceDir, gameDir, "", error);
}
