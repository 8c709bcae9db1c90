/*
 * Reads a text file as one string per line, without the newlines; an unopenable file gives none.
 */
#include "support/recorder.h"

#include <fstream>

namespace ziv::test {

std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace ziv::test
