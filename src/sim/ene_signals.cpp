// The success and failure signals of the ENE firmware ('I' and 'O'): the ZIV beeps and
// answers one byte, which the PC does not look at.
#include "sim/ene_signals.h"

namespace ziv::sim {

void addSignalCommands(EneFirmware& firmware) {
    for (std::uint8_t signal : {std::uint8_t{'I'}, std::uint8_t{'O'}}) {
        firmware.addCommand(signal, [signal](SimZiv& ziv) -> std::unique_ptr<EneCommand> {
            const std::uint8_t answer[] = {signal};
            ziv.reply(answer);
            return nullptr;
        });
    }
}

}  // namespace ziv::sim
