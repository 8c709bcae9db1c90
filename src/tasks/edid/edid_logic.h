#pragma once
// The EDID EEPROM window's logic: read the panel's EEPROM into a file, write it from one.
// Every wait on the ZIV is bounded.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dump_file.h"
#include "core/task_view.h"
#include "core/windows.h"
#include "core/worker.h"
#include "link/identify.h"
#include "tasks/edid/edid_protocol.h"

namespace ziv {

namespace edid_text {
inline constexpr char kReading[] = "Reading EEPROM ...";
inline constexpr char kReadNoResponse[] = "EEPROM does not respond, check the connection !!!";
inline constexpr char kReadOk[] = "Reading from the EEPROM is completed successfully.";
inline constexpr char kSaveInterrupted[] = "Write to file is interrupted.";
inline constexpr char kCreateError[] = "Ошибка создания файла.";
inline constexpr char kSaveFile[] = "Save the file: ";
inline constexpr char kFileWriteError[] = "The file could not be written completely!";
inline constexpr char kWriteInterrupted[] = "Write operation is interrupted.";
inline constexpr char kOpenError[] = "Ошибка открытия файла.";
inline constexpr char kWriting[] = "Writing EEPROM ...";
inline constexpr char kWriteOk[] = "Writing data to EEPROM is completed successfully.";
inline constexpr char kWriteFailed[] = "EEPROM does not respond, or write error! WP 7 pin = '0' ?";
inline constexpr char kUnknownStatus[] = "Unknown answer of the programmer, status: ";
}  // namespace edid_text

inline constexpr FileDialogSpec SaveDialog1{"SaveDialog1",
                                            "Укажите имя файла для сохранения.",
                                            "BIN файлы EEPROM (*.bin)|*.bin",
                                            ".bin",
                                            "Noname",
                                            true};
inline constexpr FileDialogSpec OpenDialog1{
    "OpenDialog1", "Укажите файл за заливки.", "BIN файлы EEPROM (*.bin)|*.bin|Другие|*.*", "", "",
    false};

// The operation state; the names are its state texts.
enum class EdidState { NONE, Reading, Writing };
enum class EdidOutcome { Done, NotReady, Failed, Cancelled };

// The window shows only the kit's memo, buttons, dialogs and boxes. READ and WRITE open the
// link and choose the file on the user-interface thread; the exchange runs on the worker,
// and after a read the file is chosen and saved back on the user-interface thread.
class EdidWindowLogic {
public:
    EdidWindowLogic(std::shared_ptr<FtdiDriver> driver, TaskView& view, WindowNavigator& navigator,
                    edid::Bounds bounds = edid::kBounds);
    // Asks a running exchange to stop and waits for it: at most its bound.
    ~EdidWindowLogic();
    EdidWindowLogic(const EdidWindowLogic&) = delete;
    EdidWindowLogic& operator=(const EdidWindowLogic&) = delete;

    // Refused while an operation runs, as EXIT is.
    void EDID_READClick();
    void EDID_WRITEClick();
    void EXIT_EDIDClick();

    EdidState state() const { return state_.load(); }
    // How the last operation ended; valid once it is over (state NONE).
    EdidOutcome lastOutcome() const { return outcome_.load(); }
    // For views without an event loop: waits until the running exchange has finished.
    void waitForWorker() { worker_.join(); }

private:
    bool openLink();
    void readExchange();
    void writeExchange(const edid::Image& image);
    EdidOutcome saveImage(const edid::Image& image);
    EdidOutcome failed(const char* line);
    EdidOutcome unknownStatus(std::span<const std::uint8_t> status);
    void addDump(const edid::Image& image);
    void finish(EdidOutcome outcome);

    std::shared_ptr<FtdiDriver> driver_;
    TaskView& view_;
    WindowNavigator& navigator_;
    edid::Bounds bounds_;
    ProgrammerLink link_;  // the user-interface thread's while NONE, then the worker's
    std::unique_ptr<DumpFile> dump_;
    std::atomic<EdidState> state_{EdidState::NONE};
    std::atomic<EdidOutcome> outcome_{EdidOutcome::Done};
    WorkerThread worker_;
};

}  // namespace ziv
