// ziv-cli mec: the MEC16xx window's actions from the console. Dialogs are answered from the
// arguments; memo lines go to standard output in order.
#include <algorithm>

#include "cli/console_view.h"
#include "tasks/mec16xx/mec_logic.h"

namespace ziv::cli {

namespace {

// The protection shapes are printed as they change, so a script sees what the window shows.
class ConsoleMecView final : public ConsoleTaskView, public MecFormView {
public:
    explicit ConsoleMecView(Console& console) : ConsoleTaskView(console) {}
    void setShapeColour(MecShape shape, Rgb colour) override {
        if (colour == colour::kBlack)
            return;
        console_.answer(std::string(shape == MecShape::Fwp ? "FWP: " : "Boot_Lock: ") +
                        colourName(colour));
    }
};

}  // namespace

int runMec(CommandContext& c) {
    const bool info = c.args.has("--info");
    const std::string_view action = c.args.action->name;

    ConsoleMecView view(c.console);
    // Said after the line that tells why the operation stopped.
    for (const char* closing : {mec_text::kCloseEn, mec_text::kCloseRu, mec_text::kEraseCancelled})
        c.console.addClosingLine(closing);
    // MAIN is read in blocks and written in pages; INFO and the erase leave the gauge alone.
    c.console.setGaugePhases(flashGauge(kMecGaugeMaxAtStart, mec::kMainSize));
    MecWindowLogic logic(MecWindowDeps{c.driver, view, view});
    const auto finished = [&] {
        logic.waitForWorker();
        return logic.lastSucceeded();
    };
    if (action == "help" || action == "erase") {
        if (action == "help") {
            logic.BitBtn_MEC16_HELPClick();
            return kExitOk;
        }
        logic.CheckBox_erase_mec16Click(info);
        logic.BitBtn_MEC16_ERASEClick();
        return finished() ? kExitOk : kExitFailed;
    }
    logic.CheckBox_MEC16_RDClick(info);
    return runFileAction(c.args, view,
                         FileActions{nullptr,
                                     [&] {
                                         logic.BitBtn_MEC16Click();
                                         return logic.lastSucceeded();
                                     },
                                     [&] { logic.BitBtn_RD_MEC16Click(); },
                                     [&] { logic.BitBtn_MEC16_WRITEClick(); }, finished});
}

}  // namespace ziv::cli
