/*
 * Lists the task selector's captions and maps each task caption to the word the ZIV's identity
 * must contain, the firmware file to load, and the window the task opens; several captions share
 * one firmware.
 */
#pragma once
// The task selector's items and, for each task, the firmware the ZIV must run for it.

#include <array>
#include <optional>
#include <string_view>

#include "core/windows.h"

namespace ziv {

// The first item is a prompt with no table entry, so findFirmwareTask returns none for it.
inline constexpr std::array<std::string_view, 8> kMainSelectorItems = {
    "Please select ", "Keyboard testing", "NUVOTON spi", "NUVOTON jtag",
    "ENE KB90XX",     "MEC jtag",         "EDID lcd",    "ITE",
};

// identityWord is looked for inside the identity text the ZIV answered with, not compared whole.
struct FirmwareTask {
    std::string_view caption;
    std::string_view identityWord;
    std::string_view firmwareFile;
    WindowId window;
};

// clang-format off
inline constexpr std::array<FirmwareTask, 7> FirmwareTaskTable = {{
    {"EDID lcd",         "ENE_EDID_KB", "ENE_EDID_KB.hex",   WindowId::Edid},
    {"Keyboard testing", "ENE_EDID_KB", "ENE_EDID_KB.hex",   WindowId::KeyboardTest},
    {"ENE KB90XX",       "ENE_EDID_KB", "ENE_EDID_KB.hex",   WindowId::Kb90},
    {"MEC jtag",         "V42",         "M88_jtag.hex",      WindowId::Mec16},
    {"ITE",              "ITE2",        "ITE2_PROJ_M88.hex", WindowId::Ite},
    {"NUVOTON spi",      "NPCE",        "M88_NPCE288.hex",   WindowId::Npce},
    {"NUVOTON jtag",     "NPCE",        "M88_NPCE288.hex",   WindowId::NuvotonJtag},
}};
// clang-format on

// Tasks are matched by exact caption.
inline std::optional<FirmwareTask> findFirmwareTask(std::string_view caption) {
    for (const auto& t : FirmwareTaskTable)
        if (t.caption == caption)
            return t;
    return std::nullopt;
}

// A ZIV whose identity contains this text takes the version-3 update path instead of the table.
inline constexpr std::string_view kVersion3Identity = "M328_EPM240";
inline constexpr std::string_view kVersion3Task = "MEC jtag";

}  // namespace ziv
