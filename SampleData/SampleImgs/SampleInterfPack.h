#pragma once
// The interface image pack of the sample data ("Interf/Interf.ff"): the pictures the sample dialog
// script names and the drag-and-drop cursors, each drawn in code like every sample picture (its
// name in the 5 x 7 letters and an arrow), at the size of the control that shows it.
#include <cstdint>
#include <string>
#include <vector>

struct SampleInterfPicture {
    const char* name;
    int32_t width;
    int32_t height;
};

// Every picture of the pack, in the order written.
const std::vector<SampleInterfPicture>& SampleInterfPictures();

// Writes the pack to `path` (its folder made when missing); false with the reason in `error`.
bool WriteSampleInterfPack(const std::string& path, std::string& error);
