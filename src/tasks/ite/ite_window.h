#pragma once
// TITE_FORM: the ITE window, a thin Qt view over IteWindowLogic. It keeps two logs, Russian
// and English, and shows one of them; both receive every line.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <memory>

#include "core/windows.h"
#include "gui/gauge.h"
#include "gui/memo.h"
#include "gui/task_window.h"
#include "tasks/ite/ite_logic.h"
#include "tasks/ite/ite_view.h"

namespace ziv::gui {

class TITE_FORM final : public TaskWindow, public ite::IteFormView {
public:
    TITE_FORM(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator,
              ite::Pauses pauses = {});
    ~TITE_FORM() override;

    ite::IteWindowLogic& logic() { return *logic_; }

    // The kit's plain lines (the link's) go to both logs.
    void addLine(const std::string& line) override;
    void clearMemo() override;

    // IteFormView
    void addRussianLine(const std::string& line) override;
    void addEnglishLine(const std::string& line) override;
    void setMotherboardItems(const std::vector<std::string>& items) override;
    void selectMotherboard(int index) override;
    void setMotherboardListEnabled(bool enabled) override;
    void setMotherboardColours(Rgb background, Rgb text) override;
    void focusApply() override;

    QCheckBox* ITE_CheckBox;
    QComboBox* ITE_ComboBox_MB_SWITCH;
    Memo* ITE_Memo1;
    Memo* ITE_Memo_ENG;
    ColourGauge* SPEED_ITE_CGauge;
    QPushButton* ITE_SETUP_BitBtn;
    QPushButton* ITE_CHECK_CON_BitBtn;
    QPushButton* ITE_READ_BitBtn;
    QPushButton* ITE_WRITE_BitBtn;
    QCheckBox* CheckBox_BL_SEC;
    QCheckBox* CheckBox_RUS_ENG;
    QPushButton* ITE_EXIT_BitBtn;

protected:
    // FormActivate: the operator starts from EXIT.
    void showEvent(QShowEvent* event) override;

private:
    void CheckBox_RUS_ENGClick(bool ticked);

    std::unique_ptr<ite::IteWindowLogic> logic_;
};

}  // namespace ziv::gui
