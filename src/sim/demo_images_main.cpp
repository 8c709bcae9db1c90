// ziv-demo-images FOLDER: writes the simulator's demo firmware images into FOLDER.
#include <cstdio>
#include <string>

#include "sim/demo_images.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: ziv-demo-images FOLDER\n", stderr);
        return 2;
    }
    std::string error;
    if (!ziv::sim::writeDemoImages(argv[1], error)) {
        std::fprintf(stderr, "ziv-demo-images: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
