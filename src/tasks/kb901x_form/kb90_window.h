/*
 * Declares the KB90xx window: a TaskWindow that also implements Kb90FormView, so Kb90WindowLogic
 * can change its selectors, check box and wiring label. The window owns the logic and builds it
 * after its widgets. The widget pointers are public, and Qt parent-child ownership frees them.
 */
#pragma once
// TKB901X_forms: the KB90xx window, a thin Qt view over Kb90WindowLogic.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "core/colour.h"
#include "gui/gauge.h"
#include "gui/memo.h"
#include "gui/task_window.h"
#include "tasks/kb901x_form/kb90_logic.h"

namespace ziv::gui {

// final: no subclass can add destruction steps that would run before logic_ is reset.
class TKB901X_forms final : public TaskWindow, public Kb90FormView {
public:
    TKB901X_forms(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator);
    ~TKB901X_forms() override;

    // Valid only between construction and the destructor, which resets logic_.
    Kb90WindowLogic& logic() { return *logic_; }

    // Kb90FormView
    void setBoardItems(const std::vector<std::string>& items) override;
    void showBoardPrompt(const std::string& text) override;
    void showCablePrompt(const std::string& text) override;
    void setBoardSelectorColour(SelectorColour colour) override;
    void setCableSelectorColour(SelectorColour colour) override;
    void setBoardSelectorEnabled(bool enabled) override;
    void setCableSelectorEnabled(bool enabled) override;
    void setPin1BoxEnabled(bool enabled) override;
    void setWiringText(const std::string& text) override;
    void setWiringLabelEnabled(bool enabled) override;

    // These are raw pointers whose widgets the window or GroupBox1 parents; Qt deletes them with
    // the window.
    QGroupBox* GroupBox1;
    QComboBox* ComboBox_KB901X;
    QComboBox* ComboBox_KB901X_FFC;
    QCheckBox* CheckBox_KB901X;
    QLabel* Label_result;
    QPushButton* KB901X_READ;
    QPushButton* KB901X_WRITE;
    QPushButton* EXIT_KB901X;
    Memo* KB901X_Memo;
    ColourGauge* CGauge_KB901X;

private:
    // Owned here so the logic, and anything it runs, ends before the window's widgets go.
    std::unique_ptr<Kb90WindowLogic> logic_;
};

}  // namespace ziv::gui
