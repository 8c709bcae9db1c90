#pragma once
// TForm1: the main window, a thin Qt view over MainWindowLogic.

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/main_logic.h"

namespace ziv::gui {

class TForm1 final : public QWidget, public MainWindowView {
public:
    TForm1(std::shared_ptr<FtdiDriver> driver, UpdateWindowView& update,
           WindowNavigator& navigator);
    ~TForm1() override;

    MainWindowLogic& logic() { return *logic_; }

    // MainWindowView
    void showErrorBox(const std::string& text) override;
    void showInformationBox(const std::string& text) override;
    void setTimer5SecEnabled(bool enabled) override;
    void setTimerRunEnabled(bool enabled) override;

    QPushButton* Exit;
    QComboBox* MAIN_SELECTOR;
    QPushButton* MAIN_CONNECT;
    QTimer* Timer_5SEC;
    QTimer* Timer_RUN;

protected:
    // Closing the main window ends the program, however it is closed.
    void closeEvent(QCloseEvent* event) override;

private:
    void showBox(bool error, const std::string& text);

    std::unique_ptr<MainWindowLogic> logic_;
};

}  // namespace ziv::gui
