// BuildSampleData <game folder> [variant]: writes the sample data set's tables into the game
// folder (Globals/*.dbf ...), changed by the named variant of SampleData/Broken when one is given.
#include "SampleData/SampleDataBuilder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <game folder> [variant]\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!BuildSampleGame(SampleDataSourceDir(), argv[1], argc == 3 ? argv[2] : "", error)) {
        std::fprintf(stderr, "BuildSampleData: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample data written to %s%s%s\n", argv[1], argc == 3 ? " with the variant " : "",
                argc == 3 ? argv[2] : "");
    return 0;
}
