#pragma once
// The map view widget's tests: over the kernel's fixture, a presentation manager over a recording
// renderer (an 800 x 600 display), the interface manager over the whole display, and an iso engine
// of a 20 x 20 map; the widget is made inside the loop, so that it starts at the loop's clock.
#include "Interface/CInterfManager.h"
#include "IsoEngine/CIsoInterface.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include <gtest/gtest.h>

namespace kytest {

class IsoViewTest : public KernelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A widget over the whole screen pushed as the top interface, centred on (10, 10).
    CIsoInterface* MakeView();
    CKyPoint Position() const;

    refcount_ptr<CInterfManager> interf;
    CIsoInterface* view = nullptr;
};

} // namespace kytest
