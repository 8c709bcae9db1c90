#pragma once
// TUPDATE_FORM: the update window, a thin Qt view over UpdateWindowLogic.

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/update_logic.h"
#include "gui/gauge.h"
#include "gui/memo.h"
#include "gui/window_registry.h"

namespace ziv::gui {

class TUPDATE_FORM final : public QWidget, public UpdateWindowView {
public:
    // The main window, created before this one, is found in `registry`: its worker may hand
    // EXIT a cancel while it waits for the ZIV's reset button.
    explicit TUPDATE_FORM(WindowRegistry& registry);

    // UpdateWindowView
    void addLine(const std::string& line) override;
    void clearMemo() override;
    void setGaugeMax(std::int64_t max) override;
    void setGaugeProgress(std::int64_t progress) override;
    void setExitEnabled(bool enabled) override;
    void setTimerMsgEnabled(bool enabled) override;
    void showInformationBox(const std::string& text) override;

    Memo* Memo_UPDATE;
    QPushButton* SpeedButton_UPD_EXIT;
    ColourGauge* CGauge_UPD;
    QTimer* TimerMSG;

protected:
    // No title-bar close, but the window manager may close it anyway: that does what EXIT
    // does after a failure, and nothing while the update runs.
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<UpdateWindowLogic> logic_;
    QPointer<QMessageBox> prompt_;
};

}  // namespace ziv::gui
