#pragma once
#include <filesystem>

namespace ziv {
// The folder that holds the running executable; firmware images are looked up there.
std::filesystem::path programFolder();
}  // namespace ziv
