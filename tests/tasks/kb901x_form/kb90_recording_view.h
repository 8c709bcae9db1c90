/*
 * Records each call on the KB90xx form's controls as one text line in the shared Recorder, so a
 * test can compare the form's behaviour as a list of strings. The kit's common controls come from
 * RecordingTaskView, and this class adds the form's own controls from Kb90FormView, writing to the
 * same recorder through r_.
 */
#pragma once
// The KB90xx window's own controls as recorded lines, beside the kit's.

#include <string>
#include <vector>

#include "support/recording_view.h"
#include "tasks/kb901x_form/kb90_logic.h"

namespace ziv::test {

class RecordingKb90View final : public RecordingTaskView, public Kb90FormView {
public:
    explicit RecordingKb90View(Recorder& r) : RecordingTaskView(r) {}

    void setBoardItems(const std::vector<std::string>& items) override {
        std::string all;
        // Separators go only between items: {"a","b"} records "board items:a|b", and an empty list
        // records "board items:".
        for (const auto& i : items) all += (all.empty() ? "" : "|") + i;
        r_.add("board items:" + all);
    }
    void showBoardPrompt(const std::string& t) override { r_.add("board prompt:" + t); }
    void showCablePrompt(const std::string& t) override { r_.add("cable prompt:" + t); }
    void setBoardSelectorColour(SelectorColour c) override { r_.add("board colour:" + name(c)); }
    void setCableSelectorColour(SelectorColour c) override { r_.add("cable colour:" + name(c)); }
    void setBoardSelectorEnabled(bool on) override { r_.add(std::string("board:") + onOff(on)); }
    void setCableSelectorEnabled(bool on) override { r_.add(std::string("cable:") + onOff(on)); }
    void setPin1BoxEnabled(bool on) override { r_.add(std::string("pin1:") + onOff(on)); }
    void setWiringText(const std::string& t) override { r_.add("wiring:" + t); }
    void setWiringLabelEnabled(bool on) override { r_.add(std::string("label:") + onOff(on)); }

private:
    // Only Yellow is named; every other colour is recorded as "grey".
    static std::string name(SelectorColour c) {
        return c == SelectorColour::Yellow ? "yellow" : "grey";
    }
};

}  // namespace ziv::test
