#pragma once
// The task-window kit as recorded lines, with scripted answers for its file dialogs. A
// window's own controls are recorded by a small view that derives from this one and from
// the window's extension interface.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/colour.h"
#include "core/task_view.h"
#include "core/windows.h"
#include "support/recorder.h"

namespace ziv::test {

class RecordingTaskView : public virtual TaskView, public WindowNavigator {
public:
    explicit RecordingTaskView(Recorder& r) : r_(r) {}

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
    void setGaugeMax(std::int64_t m) override { r_.add("gauge max:" + std::to_string(m)); }
    void setGaugeProgress(std::int64_t p) override { r_.add("gauge:" + std::to_string(p)); }
    void setGaugeColour(Rgb c) override {
        r_.add("gauge colour:" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
               std::to_string(c.b));
    }
    void setButtonEnabled(ButtonId button, bool on) override {
        r_.add(std::string(button) + ":" + onOff(on));
    }
    std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec& d) override {
        r_.add("save dialog:" + std::string(d.title));
        std::lock_guard lock(m_);
        return save_;
    }
    std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec& d) override {
        r_.add("open dialog:" + std::string(d.title));
        std::lock_guard lock(m_);
        return open_;
    }
    void showErrorBox(const std::string& t) override { r_.add("error box:" + t); }
    void showInformationBox(const std::string& t) override { r_.add("information box:" + t); }
    // No user-interface thread here: the step runs at once, after every earlier call.
    void continueOnViewThread(std::function<void()> step) override { step(); }
    void showWindow(WindowId id) override { r_.add("show:" + std::string(windowClassName(id))); }
    void hideWindow(WindowId id) override { r_.add("hide:" + std::string(windowClassName(id))); }

protected:
    static const char* onOff(bool on) { return on ? "on" : "off"; }
    Recorder& r_;

private:
    std::mutex m_;
    std::optional<std::filesystem::path> save_;
    std::optional<std::filesystem::path> open_;
};

}  // namespace ziv::test
