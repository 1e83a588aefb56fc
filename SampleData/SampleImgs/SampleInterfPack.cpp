/*
 * Draws a fixed table of named pictures and packs them into one image file. WriteSampleInterfPack
 * makes the folder, gives the writer the shared sample palette, then draws and adds each row of
 * the table in order and writes the file last. A failure at any step returns at once with the
 * reason in `error`, so Write is reached only when every picture was added. SampleInterfPictures
 * hands out the same table, so a written pack can be checked against it.
 */
#include "SampleData/SampleImgs/SampleInterfPack.h"

#include "FFImgFactory/CFFPackWriter.h"
#include "SampleData/SampleImgs/SampleImgs.h"

#include <filesystem>
#include <system_error>

namespace {

const std::vector<SampleInterfPicture> kSampleInterfPictures = {
    // The pictures of the sample script's dialog DLG_DEMO, at their controls' sizes.
    {"DEMO_BACK", 640, 480},
    {"DEMO_CURSOR", 32, 32},
    {"DEMO_PICTURE", 192, 48},
    {"DEMO_BUTTON_N", 96, 24},
    {"DEMO_BUTTON_H", 96, 24},
    {"DEMO_BUTTON_P", 96, 24},
    {"DEMO_BUTTON_D", 96, 24},
    {"DEMO_TOGGLE_0", 32, 32},
    {"DEMO_TOGGLE_1", 32, 32},
    {"DEMO_TOGGLE_2", 32, 32},
    {"DEMO_TOGGLE_3", 32, 32},
    {"DEMO_TOGGLE_4", 32, 32},
    {"DEMO_TOGGLE_5", 32, 32},
    {"DEMO_TOGGLE_6", 32, 32},
    {"DEMO_LINE", 64, 48},
    {"DEMO_LINE_SEL", 64, 48},
    {"DEMO_TRACK", 224, 24},
    {"DEMO_THUMB", 24, 24},
    // The drag-and-drop cursors (asked at 16 x 16; a picture grows to show its name).
    {"DRAGDROP_LARGE_VALID", 16, 16},
    {"DRAGDROP_SMALL_VALID", 16, 16},
    {"DRAGDROP_LARGE_INVALID", 16, 16},
    {"DRAGDROP_SMALL_INVALID", 16, 16},
    {"DRAGDROP_INVENT_VALID", 16, 16},
    {"DRAGDROP_INVENT_INVALID", 16, 16},
    {"DRAGDROP_MERCENARY", 16, 16},
    {"DRAGDROP_MAGE", 16, 16},
    {"DRAGDROP_COVER_TARGET_VALID", 16, 16},
    {"DRAGDROP_COVER_TARGET_INVALID", 16, 16},
    {"DRAGDROP_COVER_LIST_VALID", 16, 16},
    {"DRAGDROP_COVER_LIST_INVALID", 16, 16},
    {"DRAGDROP_BIGFACE_RIGHT", 16, 16},
    {"DRAGDROP_BIGFACE_LEFT", 16, 16},
};

} // namespace

const std::vector<SampleInterfPicture>& SampleInterfPictures() {
    return kSampleInterfPictures;
}

bool WriteSampleInterfPack(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder; creating an empty path would fail, so the step is
    // skipped and `ec` stays clear.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return false;
    }
    CFFPackWriter writer;
    writer.SetImageFormat(SampleImgsPalette(), 0, ffpack::kBlendOpaque);
    for (const SampleInterfPicture& p : kSampleInterfPictures) {
        const SamplePicture picture = DrawSamplePicture(p.name, p.width, p.height);
        // The drawn size is passed, not the table's: a row asking for 16 x 16 comes back at least
        // 18 high. The rows lie back to back, so the pitch equals the drawn width.
        if (!writer.AddImage(p.name, picture.width, picture.height, picture.pixels.data(), picture.width)) {
            error = "cannot lay out " + std::string(p.name) + " in " + path + ": " + writer.GetError();
            return false;
        }
    }
    if (!writer.Write(path.c_str())) {
        error = path + ": " + writer.GetError();
        return false;
    }
    return true;
}
