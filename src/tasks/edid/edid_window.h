#pragma once
// TEDID_form: the EDID EEPROM window, a thin Qt view over EdidWindowLogic.

#include <QPushButton>
#include <QWidget>
#include <memory>

#include "gui/memo.h"
#include "tasks/edid/edid_logic.h"

namespace ziv::gui {

class TEDID_form final : public QWidget, public EdidWindowView {
public:
    TEDID_form(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator);
    ~TEDID_form() override;

    // EdidWindowView
    void addLine(const std::string& line) override;
    void clearMemo() override;
    std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec& dialog) override;
    std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec& dialog) override;
    void showErrorBox(const std::string& text) override;

    QPushButton* EDID_READ;
    QPushButton* EXIT_EDID;
    QPushButton* EDID_WRITE;
    Memo* EDID_Memo;

protected:
    // No title-bar close: EXIT is the way back to the main window.
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<EdidWindowLogic> logic_;
};

}  // namespace ziv::gui
