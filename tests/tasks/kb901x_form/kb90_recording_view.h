#pragma once
// The KB90xx window as recorded lines, with scripted answers for its file dialogs.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/colour.h"
#include "support/recorder.h"
#include "tasks/kb901x_form/kb90_logic.h"

namespace ziv::test {

class RecordingKb90View final : public Kb90FormView, public WindowNavigator {
public:
    explicit RecordingKb90View(Recorder& r) : r_(r) {}

    // What the next dialog answers; nothing means the operator cancels.
    void answerSaveDialog(std::optional<std::filesystem::path> p) {
        std::lock_guard lock(m_);
        save_ = std::move(p);
    }
    void answerOpenDialog(std::optional<std::filesystem::path> p) {
        std::lock_guard lock(m_);
        open_ = std::move(p);
    }

    void addLine(const std::string& l) override { r_.add("memo:" + l); }
    void clearMemo() override { r_.add("memo clear"); }
    void setGaugeColour(Rgb c) override {
        r_.add("gauge colour:" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
               std::to_string(c.b));
    }
    void setGaugeProgress(std::int64_t p) override { r_.add("gauge:" + std::to_string(p)); }
    void setReadEnabled(bool on) override { r_.add(std::string("READ:") + onOff(on)); }
    void setWriteEnabled(bool on) override { r_.add(std::string("WRITE:") + onOff(on)); }
    void setExitEnabled(bool on) override { r_.add(std::string("EXIT:") + onOff(on)); }
    std::optional<std::filesystem::path> askSaveFile() override {
        r_.add("save dialog");
        std::lock_guard lock(m_);
        return save_;
    }
    std::optional<std::filesystem::path> askOpenFile() override {
        r_.add("open dialog");
        std::lock_guard lock(m_);
        return open_;
    }
    void showErrorBox(const std::string& t) override { r_.add("error box:" + t); }
    void showInformationBox(const std::string& t) override { r_.add("information box:" + t); }
    void setBoardItems(const std::vector<std::string>& items) override {
        std::string all;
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
    void showWindow(WindowId id) override { r_.add("show:" + std::string(windowClassName(id))); }
    void hideWindow(WindowId id) override { r_.add("hide:" + std::string(windowClassName(id))); }

private:
    static const char* onOff(bool on) { return on ? "on" : "off"; }
    static std::string name(SelectorColour c) {
        return c == SelectorColour::Yellow ? "yellow" : "grey";
    }
    Recorder& r_;
    std::mutex m_;
    std::optional<std::filesystem::path> save_;
    std::optional<std::filesystem::path> open_;
};

}  // namespace ziv::test
