#pragma once
// The "images" page: the image library opened over a game's images folder, drawn through the
// renderer of the presentation manager: the still of every image pack beside its mirror, the three
// frames of an animation, an image of several pieces with its mirror, and the first ground tile of each
// terrain set.
#include "Display2/IKyImage2.h"
#include "KyBase/KyGeometry.h"

#include <memory>
#include <string>
#include <vector>

class IKyRenderer2;

class CDemoImagesPage {
public:
    // Where each picture of the page lies, in the order they are drawn.
    struct Placed {
        std::string what; // "THIEF", "THIEF mirrored", "ISOANIMANIM frame 1", "tile NE_00"
        std::unique_ptr<IKyImage2> image;
        CKyPoint position;
    };

    // Opens the library over the folder and makes every picture of the page (outside a frame: the
    // pictures register their textures). Needs the presentation manager and the display format's
    // converter. Null with the reason in `error` when the library does not open or a picture is
    // missing.
    static std::unique_ptr<CDemoImagesPage> Create(const std::string& imgsFolder, std::string& error);
    // Releases the pictures, then the library.
    ~CDemoImagesPage();
    CDemoImagesPage(const CDemoImagesPage&) = delete;
    CDemoImagesPage& operator=(const CDemoImagesPage&) = delete;

    // One frame with every picture.
    void DrawFrame(IKyRenderer2& renderer);
    const std::vector<Placed>& GetPictures() const { return m_pictures; }

private:
    CDemoImagesPage() = default;
    // Places a picture after the last one, on a new row when it would pass the right edge.
    void Place(std::string what, std::unique_ptr<IKyImage2> image);
    void NewRow();

    std::vector<Placed> m_pictures;
    CKyPoint m_cursor{8, 8};
    int32_t m_rowHeight = 0;
};
