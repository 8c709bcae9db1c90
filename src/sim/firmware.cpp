/*
 * Chooses and builds the simulated firmware from its identity answer. makeFirmware turns the
 * answer into text and takes the first kFirmwareTable row whose word the text contains, then calls
 * that row's factory. With no match, a FirmwarePersonality answers only the identity request and
 * the bootloader byte. firmwareTable exposes the same rows, with their help texts, to the
 * simulator's help.
 */
#include "sim/firmware.h"

#include "link/programmer_link.h"
#include "sim/ene_firmware.h"
#include "sim/ite_controller.h"
#include "sim/m328_bootloader.h"
#include "sim/m88_bootloader.h"
#include "sim/mec16_target.h"
#include "sim/npce_flash.h"
#include "sim/nuv_jtag.h"

namespace ziv::sim {

// One byte per char, without a terminator.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

FirmwarePersonality::FirmwarePersonality(std::vector<std::uint8_t> identityAnswer)
    : identity_(std::move(identityAnswer)) {}

std::string FirmwarePersonality::name() const {
    return "firmware " + ziv::identityFromBytes(identity_);
}

// Any other byte is dropped without a reply.
void FirmwarePersonality::onByte(SimZiv& ziv, std::uint8_t byte) {
    if (byte == link_settings::kIdentityRequest)
        ziv.reply(identity_);
    else if (byte == kEnterBootloader)
        enterM88Bootloader(ziv, identity_);
}

namespace {

// Gives each firmware class a factory of the plain function-pointer type that FirmwareRow::make
// needs.
template <class Firmware>
std::unique_ptr<Personality> make(std::vector<std::uint8_t> identityAnswer) {
    return std::make_unique<Firmware>(std::move(identityAnswer));
}

// clang-format off
const FirmwareRow kFirmwareTable[] = {
    {kDefaultIdentity,       make<EneFirmware>,
     "KB90xx flash and ZENTAB board, EDID EEPROM, keyboard matrix (default)"},
    {kVersion3IdentityWord,  make<M328Firmware>,
     "a version-3 ZIV, e.g. identity=M328_EPM240_v18; its firmware drives the\n"
     "MEC16xx through the CPLD"},
    {"EPM240",               make<NuvJtagFirmware>,
     "the CPLD with a Nuvoton EC over JTAG, e.g. identity=NUV_EPM240"},
    {kIteIdentity,           make<IteFirmware>,
     "ITE controller (0x8386 192 KB, 128 KB, 0x8580) and the external board"},
    {kMecDirectIdentityWord, make<MecDirectFirmware>,
     "MEC16xx over JTAG on a version-2 ZIV, e.g. identity=V42"},
    {"NPCE",                 makeNpceFirmware,
     "NPCE288N/388N SPI flash and ZENTAB board, and a Nuvoton EC over JTAG without\n"
     "the CPLD, e.g. identity=NPCE"},
};
// clang-format on

}  // namespace

std::span<const FirmwareRow> firmwareTable() {
    return kFirmwareTable;
}

// Rows are tried in table order, so an earlier row whose word the identity contains shadows later
// ones. Returns null when no word matches.
const FirmwareRow* firmwareRowFor(const std::string& identity) {
    for (const FirmwareRow& row : kFirmwareTable) {
        if (identityContains(identity, row.identityWord))
            return &row;
    }
    return nullptr;
}

// The factory gets the original bytes, not the text, so the firmware later answers 0x42 with
// exactly these bytes.
std::unique_ptr<Personality> makeFirmware(const std::vector<std::uint8_t>& identityAnswer) {
    const FirmwareRow* row = firmwareRowFor(ziv::identityFromBytes(identityAnswer));
    if (row)
        return row->make(identityAnswer);
    return std::make_unique<FirmwarePersonality>(identityAnswer);
}

std::unique_ptr<Personality> makeFirmware(const std::string& identityAnswer) {
    return makeFirmware(bytesOf(identityAnswer));
}

}  // namespace ziv::sim
