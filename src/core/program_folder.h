#pragma once
#include <filesystem>

namespace ziv {
// The folder that holds the running executable; firmware images are looked up there.
std::filesystem::path programFolder();

// Where Start looks for the ZIV firmware images. An installed copy keeps the demo images
// (made for the simulated ZIV, no real firmware) out of the program folder, so that a real
// ZIV can never be sent one; only the simulated ZIV inside the program is given them.
std::filesystem::path firmwareFolder(bool simulatedZiv);
}  // namespace ziv
