#include <charconv>

#include "sim/ene_kb90.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

bool number(const std::string& text, std::uint32_t& out, int base = 10) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return !text.empty() && ec == std::errc() && p == text.data() + text.size();
}

// "read:K", "write:K" or "verify:K", K counting blocks from 1.
bool blockFault(const std::string& text, Kb90BlockFault& fault) {
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string pass = text.substr(0, colon);
    if (pass == "read")
        fault.pass = Kb90PassKind::Read;
    else if (pass == "write")
        fault.pass = Kb90PassKind::Write;
    else if (pass == "verify")
        fault.pass = Kb90PassKind::Verify;
    else
        return false;
    return number(text.substr(colon + 1), fault.block) && fault.block >= 1 &&
           fault.block <= Kb90Chip::kBlockCount;
}

void onChip(ZivSetup& setup, std::function<void(Kb90Chip&)> change) {
    setup.push_back([change](SimZiv& ziv) { change(ziv.target<Kb90Chip>()); });
}

}  // namespace

bool parseKb90Option(const OptionText& o, ZivSetup& setup, std::string& error) {
    auto fail = [&](const char* what) {
        error = "option '" + o.key + "' needs " + what;
        return true;
    };
    if (o.key == "kb90nochip") {
        if (o.hasValue)
            return fail("no value");
        onChip(setup, [](Kb90Chip& c) { c.present = false; });
        return true;
    }
    if (o.key == "kb90version") {
        std::uint32_t v = 0;
        if (!number(o.value, v) || v > 0xFE)
            return fail("a number from 0 to 254");
        onChip(setup, [v](Kb90Chip& c) { c.debugVersion = static_cast<std::uint8_t>(v); });
        return true;
    }
    if (o.key == "kb90lost" || o.key == "kb90silent") {
        Kb90BlockFault f;
        if (!blockFault(o.value, f))
            return fail("read:K, write:K or verify:K with K from 1 to 512");
        const bool silent = o.key == "kb90silent";
        onChip(setup, [f, silent](Kb90Chip& c) { (silent ? c.silentFrom : c.lostAt) = f; });
        return true;
    }
    if (o.key == "kb90badbyte") {
        std::uint32_t at = 0;
        if (!number(o.value, at) || at >= Kb90Chip::kFlashSize)
            return fail("a flash address below 131072");
        onChip(setup, [at](Kb90Chip& c) { c.badByteAt = at; });
        return true;
    }
    if (o.key == "kb90readus" || o.key == "kb90writeus") {
        std::uint32_t us = 0;
        if (!number(o.value, us) || us > 1'000'000)
            return fail("microseconds up to 1000000");
        const bool read = o.key == "kb90readus";
        onChip(setup, [us, read](Kb90Chip& c) {
            (read ? c.readBlockTime : c.writeBlockTime) = std::chrono::microseconds(us);
        });
        return true;
    }
    if (o.key == "zentab") {
        using A = ZentabBoard::Answer;
        A answer;
        if (o.value == "12")
            answer = A::Orientation12;
        else if (o.value == "3132")
            answer = A::Orientation3132;
        else if (o.value == "none")
            answer = A::Absent;
        else if (o.value == "both")
            answer = A::BothClear;
        else
            return fail("12, 3132, none or both");
        setup.push_back([answer](SimZiv& ziv) { ziv.target<ZentabBoard>().answer = answer; });
        return true;
    }
    return false;
}

std::string kb90OptionsHelp() {
    return "  kb90nochip     no KB90xx controller on the leads (debug check answers 0xFF)\n"
           "  kb90version=N  the controller's embedded debug version (default 12)\n"
           "  kb90lost=PASS:K    status 0x65 at block K (1-512) of every PASS: read, write\n"
           "                     or verify\n"
           "  kb90silent=PASS:K  the ZIV stops answering at block K of PASS\n"
           "  kb90badbyte=ADDR   the KB90xx flash keeps a wrong value at ADDR\n"
           "  kb90readus=US, kb90writeus=US  time on the controller per block read, written\n"
           "  zentab=12|3132|none|both  the ZENTAB board's answer: orientation (1-2) (default),\n"
           "                 (31-32), no board, or both detection bits clear\n";
}

}  // namespace ziv::sim
