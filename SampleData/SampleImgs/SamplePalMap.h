#pragma once
// The sample minimap pictures ("PalMap.ff"): 25 marks as 8-bit palette PNGs (magenta transparent
// around small shapes in the owner's or the resource's colour) and 9 ground pictures as 24-bit RGB
// PNGs, each record named after its picture with the extension ".png".
#include <cstdint>
#include <string>
#include <vector>

struct SamplePalMapRecord {
    std::string name; // "CAPHU.png"
    std::vector<uint8_t> png;
};

// The 34 records: the marks in load order, then the grounds in index order.
std::vector<SamplePalMapRecord> SamplePalMapRecords();
// Writes a named-record pack of the records in the order given, replacing the file. False with the
// reason in `error` when it cannot be written.
bool WriteSamplePalMap(const std::string& path, const std::vector<SamplePalMapRecord>& records,
                       std::string& error);
