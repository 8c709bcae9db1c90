#include "sim/ene_signals.h"

namespace ziv::sim {

namespace {
constexpr std::uint8_t kSuccessSignal = 0x49;  // 'I'
constexpr std::uint8_t kFailureSignal = 0x4F;  // 'O'
}  // namespace

void addSignalCommands(EneFirmware& firmware) {
    for (std::uint8_t signal : {kSuccessSignal, kFailureSignal}) {
        firmware.addCommand(signal, [signal](SimZiv& ziv) -> std::unique_ptr<EneCommand> {
            // The answer's value means nothing; echoing the signal keeps traces readable.
            const std::uint8_t answer[1] = {signal};
            ziv.reply(answer);
            return nullptr;
        });
    }
}

}  // namespace ziv::sim
