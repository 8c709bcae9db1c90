#pragma once
// The MEC16xx window's logic: the connection check, erase, read, write, HELP and
// "STOP and EXIT".

#include <array>
#include <atomic>
#include <memory>

#include "core/task_view.h"
#include "core/windows.h"
#include "core/worker.h"
#include "link/programmer_link.h"
#include "tasks/mec16xx/mec_protocol.h"
#include "tasks/mec16xx/mec_worker.h"

namespace ziv {

// SaveDialog_MEC16 and OpenDialog_MEC16.
inline constexpr FileDialogSpec kMecSaveDialog{"SaveDialog_MEC16",
                                               "Укажите имя файла для сохранения.",
                                               "BIN файл MEC16 (*.bin)|*.bin",
                                               ".bin",
                                               "Noname",
                                               true};
inline constexpr FileDialogSpec kMecOpenDialog{"OpenDialog_MEC16",
                                               "Укажите файл за заливки.",
                                               "BIN файл MEC16 (*.bin)|*.bin|Другие|*.*",
                                               "",
                                               "",
                                               false};

// The memo's lines when the window is created.
inline constexpr std::array<const char*, 11> kMecInitialMemo = {
    "Не готова запись INFO блока ",
    "Не готова верификация, но можно сравнить в стороннем ",
    "редакторе",
    "Перед записью нужно стереть! Автоматом пока не делает. ",
    "",
    "The block INFO is not ready to write",
    "Auto verification is not ready, but it can be compared in ",
    "an external editor.",
    "Before recording it is necessary to erase! ",
    "",
    "запись на тройку доделать!",
};

inline constexpr std::array<const char*, 16> kMecHelp = {
    "Распиновка для расширенной версии (PCB2):",
    "1-JRST mec16 (не обязательно!)",
    "2-TMS mec16",
    "3-TDO mec16",
    "5-TCLK mec16",
    "6-GND",
    "7-TDI mec16",
    "Для первой версии (PCB1) 1-JRST оставить без подключения. ",
    "",
    "Для ЗАПИСИ MEC нужно поставить R 2кОм на +3V с ножки nFWP. Снимать R на GND, не нужно.",
    "Проверить, что ножка JTAG_RESET не притянута на GND R 0Ом",
    "",
    "Один из выводов VCI_IN0(D2),VCI_IN1(F4),VCI_IN2(C2),VCI_IN3(E1) посадить перемычкой на "
    "землю - зависит от MB.",
    "Для MBX-237 нужно посадить на землю VCI_IN1(F4).",
    "Для работы с MEC, должно присутствовать +3V на всех VTR.",
    "Не тестировалось с MEC1619 - могут быть проблемы с записью.",
};

// The window's gauge maximum when it is created.
inline constexpr std::int64_t kMecGaugeMaxAtStart = mec::kPages;

struct MecWindowDeps {
    std::shared_ptr<FtdiDriver> driver;
    MecFormView& view;
    WindowNavigator& navigator;
    mec::WaitBounds bounds = mec::kWaitBounds;
};

class MecWindowLogic {
public:
    explicit MecWindowLogic(MecWindowDeps deps);
    ~MecWindowLogic();
    MecWindowLogic(const MecWindowLogic&) = delete;
    MecWindowLogic& operator=(const MecWindowLogic&) = delete;

    void BitBtn_MEC16Click();        // "Check connect to MEC"
    void BitBtn_MEC16_ERASEClick();  // "Erase FLASH MEC16"
    void BitBtn_RD_MEC16Click();     // "Read FLASH MEC "
    void BitBtn_MEC16_WRITEClick();  // "Write FLASH MEC16"
    void BitBtn_MEC16_HELPClick();
    void EXIT_MEC16Click();  // "STOP and EXIT"
    void CheckBox_MEC16_RDClick(bool checked) { readInfo_ = checked; }
    void CheckBox_erase_mec16Click(bool checked) { eraseInfo_ = checked; }

    MecOperation operation() const { return operation_.load(); }
    bool stopRequested() const { return MecStopRequest.load(); }
    // Whether the last operation ended with the OK signal; valid once it has ended.
    bool lastSucceeded() const { return pass_.succeeded; }
    // For views without an event loop: waits until the running worker has finished.
    void waitForWorker() { worker_.join(); }

private:
    void startOperation(MecOperation operation);
    void blackShapes();
    // The common ending of an operation that opened the link, on this thread.
    void mecFinish(const char* result, bool english);
    void readErrorEnding();
    void writeErrorEnding();
    void startWorker();

    MecWindowDeps d_;
    MecFormView& view_;
    ProgrammerLink link_;
    std::atomic<MecOperation> operation_{MecOperation::NONE};
    std::atomic<bool> MecStopRequest{false};
    MecPassData pass_;
    bool readInfo_ = false;
    bool eraseInfo_ = false;
    WorkerThread worker_;
};

}  // namespace ziv
