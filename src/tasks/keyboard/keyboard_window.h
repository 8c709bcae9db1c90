#pragma once
// TKeyboard_testing: the keyboard matrix test window, a thin Qt view over
// KeyboardWindowLogic with one small shape per line pair.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <memory>

#include "core/colour.h"
#include "gui/task_window.h"
#include "tasks/keyboard/keyboard_logic.h"

namespace ziv::gui {

// A rounded square filled with its pair's colour.
class PairShape final : public QWidget {
    Q_OBJECT

public:
    PairShape(QWidget* parent, int key);
    void setColour(Rgb colour);
    Rgb colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Rgb colour_ = colour::kAqua;
};

class TKeyboard_testing final : public TaskWindow, public KeyboardWindowView {
public:
    TKeyboard_testing(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator);
    ~TKeyboard_testing() override;

    KeyboardWindowLogic& logic() { return *logic_; }
    // The shape of key number `key` (2 … 992); null for numbers without a pair.
    PairShape* shape(int key) const;

    // KeyboardWindowView
    void setStatus(KeyboardStatus status) override;
    void setShapeColour(int key, Rgb colour) override;
    void setAllShapesColour(Rgb colour) override;
    void setStartScanCaption(const std::string& caption) override;
    void setHideEnabled(bool enabled) override;
    void setHideChecked(bool checked) override;
    void setBuzzerChecked(bool checked) override;
    void showNote(const std::string& text) override;

    QLabel* Label_keybord;
    std::array<QLabel*, 7> rowLabels;  // Label1 … Label7
    QPushButton* START_SCAN;
    QPushButton* EXIT_KB_TEST;
    QPushButton* Clear;
    QCheckBox* Buzzer_box;
    QCheckBox* CheckBox_HIDE;
    QLabel* Label_keyb_con;
    QLabel* Label_keyb_note;

private:
    std::array<PairShape*, keyboard::kLastKey + 1> shapes_{};
    std::unique_ptr<KeyboardWindowLogic> logic_;
};

}  // namespace ziv::gui
