/*
 * Gives the window tests ready-made gtest assertions over a simulated ZIV and the files a pass
 * leaves behind. SimulatedZiv::build must succeed before any other member of it is used, since the
 * others read the setup it fills. The checks compare the wire's bytes, recorded lines and button
 * states, and on failure print what was actually seen. Hex dumps and indented line lists make
 * those failure messages readable, and withoutClock masks lines whose text depends on the clock.
 */
#include "support/family_harness.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ziv::test {

namespace {

// Each byte becomes two uppercase hex digits, with the bytes separated by single spaces; for
// example {0x0A, 0xFF} gives "0A FF", and no bytes give an empty string.
std::string hexText(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// Puts each line on a new line indented by four spaces, so the list reads as a block beneath the
// message it follows.
std::string listed(const Lines& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n    " + l;
    return out;
}

}  // namespace

Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened yields no bytes rather than an error.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

::testing::AssertionResult SimulatedZiv::build(const std::string& options) {
    std::string error;
    // Both the failure to build and a build that yields no ZIV are reported, because every other
    // SimulatedZiv member dereferences setup_.ziv.
    if (!sim::buildSimulation(options, setup_, error))
        return ::testing::AssertionFailure() << "options \"" << options << "\": " << error;
    if (!setup_.ziv)
        return ::testing::AssertionFailure() << "options \"" << options << "\" built no ZIV";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult wireEndsWith(const Bytes& wire, const Bytes& tail) {
    if (wire.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), wire.rbegin()))
        return ::testing::AssertionSuccess();
    // Shows at most 8 bytes more than the tail, or the whole wire if it is shorter; with a 3-byte
    // tail and a 20-byte wire, the last 11 bytes are shown.
    const Bytes last(wire.end() - static_cast<long>(std::min(wire.size(), tail.size() + 8)),
                     wire.end());
    return ::testing::AssertionFailure()
           << "the wire ends with [" << hexText(last) << "], not with [" << hexText(tail) << "]";
}

::testing::AssertionResult linesInOrder(const Lines& lines, const Lines& expected) {
    auto at = lines.begin();
    for (const auto& e : expected) {
        // The search resumes just past the previous match, so a repeated expected line needs its
        // own later occurrence; expected {a, a} fails against lines {a, b}.
        at = std::find(at, lines.end(), e);
        if (at == lines.end())
            return ::testing::AssertionFailure()
                   << "\"" << e << "\" is missing or out of order in:" << listed(lines);
        ++at;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult linesEndWith(const Lines& lines, const Lines& expected) {
    // Compares from the back, so the expected lines must be the very last ones, with nothing after
    // them.
    if (lines.size() >= expected.size() &&
        std::equal(expected.rbegin(), expected.rend(), lines.rbegin()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the lines end otherwise than with:" << listed(expected)
                                         << "\n  they are:" << listed(lines);
}

::testing::AssertionResult buttonsBack(const Lines& lines,
                                       std::initializer_list<std::string_view> buttons) {
    for (std::string_view button : buttons) {
        const std::string prefix = std::string(button) + ":";
        // Only the last line that starts with "NAME:" counts; an earlier "NAME:on" does not help
        // if a later "NAME:off" follows it.
        const auto last = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& l) {
            return l.rfind(prefix, 0) == 0;
        });
        if (last == lines.rend())
            return ::testing::AssertionFailure() << button << " was never enabled or disabled";
        if (*last != prefix + "on")
            return ::testing::AssertionFailure() << button << " ends as " << *last;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult linkClosed(const SimulatedZiv& ziv) {
    if (ziv.linkOpen())
        return ::testing::AssertionFailure() << "the link to the ZIV is still open";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult partialKept(const std::filesystem::path& target, const Bytes& kept) {
    std::filesystem::path partial = target;
    // The suffix is appended to the whole file name, so dump.bin is kept as dump.bin.partial.
    partial += ".partial";
    if (std::filesystem::exists(target))
        return ::testing::AssertionFailure() << target << " exists after a failed pass";
    if (!std::filesystem::exists(partial))
        return ::testing::AssertionFailure() << partial << " was not kept";
    const Bytes got = readFile(partial);
    if (got != kept)
        return ::testing::AssertionFailure() << partial << " holds " << got.size()
                                             << " bytes, not the " << kept.size() << " read";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult nothingKept(const std::filesystem::path& target) {
    std::filesystem::path partial = target;
    partial += ".partial";
    for (const auto& p : {target, partial})
        if (std::filesystem::exists(p))
            return ::testing::AssertionFailure() << p << " exists";
    return ::testing::AssertionSuccess();
}

Lines withoutClock(const Lines& lines, std::initializer_list<std::string_view> timePrefixes) {
    Lines out;
    for (const auto& l : lines) {
        const bool timed = std::any_of(timePrefixes.begin(), timePrefixes.end(),
                                       [&](std::string_view p) { return l.rfind(p, 0) == 0; });
        // Each line is replaced one for one, so the count and order of lines stay the same.
        out.push_back(timed ? "<time>" : l);
    }
    return out;
}

}  // namespace ziv::test
