#pragma once
// Creates the program's ten windows once, in their fixed order; the GUI's main and the GUI
// tests share it.

#include <QWidget>
#include <memory>
#include <vector>

#include "app/update_logic.h"
#include "gui/window_registry.h"
#include "link/ftdi_driver.h"

namespace ziv::gui {

// Names the application. It sets no display name: the toolkit would append one to every
// window title, and the titles must read exactly as the windows give them.
void nameApplication();

class TForm1;
class TUPDATE_FORM;

class Application {
public:
    explicit Application(std::shared_ptr<FtdiDriver> driver);
    ~Application();

    TForm1& mainWindow() { return *main_; }
    TUPDATE_FORM& updateWindow() { return *update_; }
    WindowRegistry& registry() { return registry_; }
    // The windows in creation order.
    const std::vector<QWidget*>& windows() const { return created_; }

private:
    // The main window is created before the update window it reports to.
    struct UpdateForward final : UpdateWindowView {
        UpdateWindowView* target = nullptr;
        void addLine(const std::string& l) override { target->addLine(l); }
        void clearMemo() override { target->clearMemo(); }
        void setGaugeMax(std::int64_t m) override { target->setGaugeMax(m); }
        void setGaugeProgress(std::int64_t p) override { target->setGaugeProgress(p); }
        void setExitEnabled(bool e) override { target->setExitEnabled(e); }
        void setTimerMsgEnabled(bool e) override { target->setTimerMsgEnabled(e); }
        void showInformationBox(const std::string& t) override { target->showInformationBox(t); }
    };

    WindowRegistry registry_;
    UpdateForward updateForward_;
    std::vector<std::unique_ptr<QWidget>> owned_;
    std::vector<QWidget*> created_;
    TForm1* main_ = nullptr;
    TUPDATE_FORM* update_ = nullptr;
};

}  // namespace ziv::gui
