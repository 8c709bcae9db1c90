#pragma once
// What every family's window tests share: the simulated ZIV built from an option string, the
// files around a pass, and the checks a fault row makes — the bytes on the wire, the lines in
// order, the buttons back, the link closed, the dump kept as NAME.partial.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/sim_config.h"
#include "sim/sim_driver.h"
#include "sim/sim_ziv.h"

namespace ziv::test {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

Bytes readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const Bytes& bytes);

// The machine with its ZIV, as the simulator's options describe it.
class SimulatedZiv {
public:
    ::testing::AssertionResult build(const std::string& options);
    const std::shared_ptr<sim::SimDriver>& driver() const { return setup_.driver; }
    sim::SimZiv& ziv() const { return *setup_.ziv; }
    // Runs `fn` on the target under the ZIV's lock; a copy of it is `withTarget<T>(copy)`.
    template <class T, class Fn>
    decltype(auto) withTarget(Fn&& fn) const {
        return setup_.ziv->withTarget<T>(std::forward<Fn>(fn));
    }
    // Every byte the ZIV received since it was built or the wire was cleared.
    Bytes wire() const { return setup_.ziv->receivedBytes(); }
    void clearWire() { setup_.ziv->clearReceived(); }
    bool linkOpen() const { return setup_.ziv->isOpen(); }

private:
    sim::SimSetup setup_;
};

// The wire ends with `tail` (the last exchange and the end signal, say).
::testing::AssertionResult wireEndsWith(const Bytes& wire, const Bytes& tail);
// `expected` appear in `lines` in this order, others may come between them.
::testing::AssertionResult linesInOrder(const Lines& lines, const Lines& expected);
// The last lines of `lines` are `expected`.
::testing::AssertionResult linesEndWith(const Lines& lines, const Lines& expected);
// Each button's last recorded state ("NAME:on" / "NAME:off") is on.
::testing::AssertionResult buttonsBack(const Lines& lines,
                                       std::initializer_list<std::string_view> buttons);
::testing::AssertionResult linkClosed(const SimulatedZiv& ziv);
// The failed pass's bytes are NAME.partial, exactly `kept`, and the target is not there.
::testing::AssertionResult partialKept(const std::filesystem::path& target, const Bytes& kept);
// No partial dump and no target: a pass that never read.
::testing::AssertionResult nothingKept(const std::filesystem::path& target);

// Lines that begin with a time prefix become `<time>`: the clock's text is no test's business.
Lines withoutClock(const Lines& lines, std::initializer_list<std::string_view> timePrefixes);

}  // namespace ziv::test
