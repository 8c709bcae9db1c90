/*
 * Builds the MEC16xx command frames and runs the short exchanges on a ProgrammerLink: register
 * reads and writes, the ID read, the OK or error signal and the JTAG release. Each routine calls
 * generationOf on the link's FirmwareIdentity when it builds its frame. The CPLD generation gets
 * the 'M', 'J' or 'S' prefixes and the direct generation gets bare commands. Answers are either
 * collected and returned, or, for the CPLD commands, left in link.buffer, where mecReadId takes
 * the ID after its last step.
 */
#include "tasks/mec16xx/mec_protocol.h"

#include <algorithm>
#include <cstdio>

namespace ziv::mec {

// Only the presence of kCpldWord decides; any other identity is treated as the direct generation.
Generation generationOf(std::string_view identity) {
    return identityContains(identity, kCpldWord) ? Generation::Cpld : Generation::Direct;
}

// Reads b[0] to b[3] without a check, so the span must hold at least four bytes; the ten
// characters and terminator fit the 16-byte buffer. Bytes 12 34 AB CD give "1234 ABCDh".
std::string valueText(std::span<const std::uint8_t> b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X %02X%02Xh", b[0], b[1], b[2], b[3]);
    return text;
}

namespace {

void appendText(std::vector<std::uint8_t>& frame, std::string_view text) {
    frame.insert(frame.end(), text.begin(), text.end());
}

std::vector<std::uint8_t> mecFrame(Generation g, std::uint8_t command) {
    std::vector<std::uint8_t> frame;
    if (g == Generation::Cpld)
        frame.push_back(cmd::kMecPrefix);
    frame.push_back(command);
    return frame;
}

// Every CPLD command except ID_READ is acknowledged by a single byte.
std::size_t answerSize(CpldCommand command) {
    return command == CpldCommand::ID_READ ? kIdSize : 1;
}

}  // namespace

std::vector<std::uint8_t> registerReadFrame(Generation g, std::string_view address) {
    auto frame = mecFrame(g, cmd::kRegisterRead);
    appendText(frame, address);
    return frame;
}

// The data follows the address with no separator: a direct write of 00000105 to FF3908 is 'w' plus
// 14 characters, 15 bytes, and the CPLD frame is 16.
std::vector<std::uint8_t> registerWriteFrame(Generation g, std::string_view address,
                                             std::string_view data) {
    auto frame = mecFrame(g, cmd::kRegisterWrite);
    appendText(frame, address);
    appendText(frame, data);
    return frame;
}

std::vector<std::uint8_t> bulkReadFrame(Generation g, std::string_view address) {
    auto frame = mecFrame(g, cmd::kBulkRead);
    appendText(frame, address);
    return frame;
}

std::vector<std::uint8_t> cpldCommandFrame(CpldCommand command) {
    switch (command) {
        case CpldCommand::ALTERA_RESET:
            return {cmd::kCpldPrefix, 'R'};
        case CpldCommand::SPI_OFF:
            return {cmd::kJtagPrefix, 'X'};
        case CpldCommand::SPI_ON:
            return {cmd::kJtagPrefix, 'S'};
        case CpldCommand::JTAG_RESET:
            return {cmd::kJtagPrefix, cmd::kJtagReset};
        case CpldCommand::ID_READ:
            return {cmd::kMecPrefix, cmd::kIdRead};
    }
    return {};
}

bool mecCpldCommand(ProgrammerLink& link, CpldCommand command, const WaitBounds& bounds) {
    link.send(cpldCommandFrame(command));
    return awaitExactly(link, static_cast<std::uint32_t>(answerSize(command)), bounds.queueAnswer);
}

RegisterRead mecReadRegister(ProgrammerLink& link, std::string_view address,
                             const WaitBounds& bounds) {
    link.send(registerReadFrame(generationOf(link), address));
    // The fifth answer byte is expected but not examined. Any shorter answer, even four bytes,
    // makes the whole read MEC_lost with the value bytes left zero.
    const auto answer = collectUpTo(link, kRegisterAnswerSize, bounds.registerAnswer);
    RegisterRead read;
    if (answer.size() != kRegisterAnswerSize) {
        read.result = kMecLost;
        return read;
    }
    std::copy_n(answer.begin(), 4, read.bytes.begin());
    read.result = valueText(read.bytes);
    return read;
}

std::string mecWriteRegister(ProgrammerLink& link, std::string_view address, std::string_view data,
                             const WaitBounds& bounds) {
    link.send(registerWriteFrame(generationOf(link), address, data));
    const auto answer = collectUpTo(link, 1, bounds.registerAnswer);
    return answer.size() == 1 && answer[0] == kWriteDone ? kMecOk : kMecLost;
}

IdRead mecReadIdDirect(ProgrammerLink& link, LinkMessages& memo, const WaitBounds& bounds) {
    IdRead read;
    // The JTAG reset's answer is optional here: a byte only adds a memo line, and the ID request
    // goes out either way.
    if (sendAndAwaitByte(link, cmd::kJtagReset, bounds.queueAnswer))
        memo.addLine(text::kAnswerAfterOne);
    link.sendByte(cmd::kIdRead);
    // What came by the bound is taken; the rest of the ID stays FF.
    const auto id = collectUpTo(link, kIdSize, bounds.queueAnswer);
    std::copy(id.begin(), id.end(), read.id.begin());
    read.complete = id.size() == kIdSize;
    if (!read.complete)
        memo.addLine(text::kShortId);
    return read;
}

IdRead mecReadId(ProgrammerLink& link, LinkMessages& memo, const WaitBounds& bounds) {
    if (generationOf(link) == Generation::Direct)
        return mecReadIdDirect(link, memo, bounds);
    IdRead read;
    // The first step that is not acknowledged in time ends the read with the all-FF, incomplete
    // ID, which the caller sees as invalid.
    for (CpldCommand step : {CpldCommand::ALTERA_RESET, CpldCommand::SPI_OFF,
                             CpldCommand::JTAG_RESET, CpldCommand::ID_READ}) {
        if (!mecCpldCommand(link, step, bounds))
            return read;
    }
    std::copy_n(link.buffer.begin(), kIdSize, read.id.begin());
    read.complete = true;
    return read;
}

void mecSignal(ProgrammerLink& link, std::string_view result, const WaitBounds& bounds) {
    // Only the exact text "OK" selects the success byte.
    const std::uint8_t signal = result == "OK" ? cmd::kOkSignal : cmd::kErrorSignal;
    if (generationOf(link) == Generation::Cpld)
        sendAndAwaitByte(link, signal, bounds.queueAnswer);
    else
        link.sendByte(signal);
}

void mecRelease(ProgrammerLink& link, const WaitBounds& bounds) {
    if (generationOf(link) == Generation::Direct) {
        link.sendByte(cmd::kRelease);
        return;
    }
    // Both acknowledgements are ignored, so SPI_ON is sent even when the reset goes unanswered.
    mecCpldCommand(link, CpldCommand::JTAG_RESET, bounds);
    mecCpldCommand(link, CpldCommand::SPI_ON, bounds);
}

}  // namespace ziv::mec
