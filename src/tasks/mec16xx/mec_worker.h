#pragma once
// ReadThread_MEC16: the streaming halves of the MEC16xx read and write, and the erase. While
// it runs it alone uses the window's link, pass data and dump file.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/dump_file.h"
#include "core/task_view.h"
#include "link/programmer_link.h"
#include "tasks/mec16xx/mec_protocol.h"

namespace ziv {

// The operation state; the names are its state texts.
enum class MecOperation { NONE, ID, ERASE, READ_MAIN, READ_INFO, WRITE_MAIN, WRITE_INFO };
const char* operationText(MecOperation operation);

enum class MecReadMode { MainOnly, MainAndInfo };
const char* modeText(MecReadMode mode);  // "MAIN only", "MAIN+INFO"

enum class MecShape { Fwp, BootLock };

// The MEC16xx window's own controls, beside the kit's. A view without them ignores them.
class MecFormView : public virtual TaskView {
public:
    virtual void setShapeColour(MecShape, Rgb) {}
};

namespace mec_text {
// Connection check and the read (English ending texts).
inline constexpr char kCurrentTime[] = "Current time ";
inline constexpr char kCurrentTimeRu[] = "Текущее время  ";
inline constexpr char kCloseEn[] = "Close VCOM port";
inline constexpr char kCloseRu[] = "Закрыли VCOM порт";
inline constexpr char kIdFromMec[] = "ID from MEC -> ";
inline constexpr char kFwpActive[] = "--> FW write protect! (FWP ножка)";
inline constexpr char kFwpClear[] = "--> Erase and Write allowed (FWP pin).";
inline constexpr char kBootLockActive[] = "--> Boot_Lock! (защита загрузочного блока)";
inline constexpr char kBootLockClear[] = "--> Erase and Write boot allowed.";
// Erase and write (Russian texts).
inline constexpr char kIdFromMec16[] = "Получен ID от MEC16 -> ";
inline constexpr char kStatusRegister[] = "Регистр FF390Ch -> ";
inline constexpr char kFwpActiveRu[] = "--> СТОИТ ЗАЩИТА ЗАПИСИ ! (FWP ножка)";
inline constexpr char kFwpClearRu[] = "--> Стирание и запись разрешена (FWP ножка)";
inline constexpr char kBootLockActiveRu[] = "--> Стоит Boot_Lock ! (защита загрузочного блока)";
inline constexpr char kBootLockClearRu[] = "--> Стирание и запись загрузочного блока разрешена";
inline constexpr char kEraseCancelled[] = "--> Каманда стирания отменена.";
inline constexpr char kEraseSent[] = "Отправили команду стирания.";
inline constexpr char kEraseDone[] = "Стирание завершено успешно.";
inline constexpr char kWroteFf3910One[] = "Записали в регистр FF3910h 1";
inline constexpr char kWroteFf3908Erase[] = "Записали в регистр FF3908h 107h";
inline constexpr char kWroteFf3908Program[] = "Записали в регистр FF3908h 106h";
inline constexpr char kWroteFf3904Zero[] = "Записали в регистр FF3904h 0";
inline constexpr char kWroteFf3908Finish[] = "Записали в регистр FF3908h 100h";
inline constexpr char kWroteFf3908Zero[] = "Записали в регистр FF3908h 0";
inline constexpr char kWroteFf3910Zero[] = "Записали в регистр FF3910h 0";
// While a busy erase is awaited, every sixth of its bound.
inline constexpr char kEraseBusyWait[] = "Стирание идёт, MEC16 занят ... ";
inline constexpr char kSeconds[] = " с";
// STOP during an erase or a write, which it does not cut short.
inline constexpr char kStopWaitsForStep[] =
    "STOP waits for the current step: an erase or a write is not interrupted.";
// Read.
inline constexpr char kUserBreak[] = "User break";
inline constexpr char kCreateFailed[] = "Error create file";
inline constexpr char kWriteToFile[] = "Write to file: ";
inline constexpr char kReadMainAndInfo[] = "Read FLASH and INFO to file";
inline constexpr char kReadMainOnly[] = "Read only FLASH to file";
inline constexpr char kReadingFlash[] = "Read FLASH MEC ...";
inline constexpr char kInvalidIdRead[] = "Invalid ID. Read break!";
inline constexpr char kRegFf3910One[] = "Write to reg FF3910h 1";
inline constexpr char kRegFf3908Read[] = "Write to reg FF3908h 105h";
inline constexpr char kRegFf3908Finish[] = "Write to reg FF3908h 100h";
inline constexpr char kRegFf3908Zero[] = "Write to reg FF3908h 0";
inline constexpr char kRegFf3910Zero[] = "Write to reg FF3910h 0";
inline constexpr char kUserBreakRead[] = "User break read ...";
inline constexpr char kReadFlashDone[] = "Read FLASH complete.";
inline constexpr char kReadingInfo[] = "Read INFO ...";
inline constexpr char kReadInfoDone[] = "Read INFO complete.";
// Write.
inline constexpr char kWriteCancelled[] = "Операция записи прервана";
inline constexpr char kOpenFailed[] = "Ошибка открытия файла";
inline constexpr char kWritingFile[] = "Записываем в файл: ";
inline constexpr char kWriteMainAndInfo[] = "Выбрана запись MAIN и INFO блоков";
inline constexpr char kWriteMainOnly[] = "Выбрана запись только MAIN блока";
inline constexpr char kWritingMain[] = "Начали запись MEC16 main block ...";
inline constexpr char kInvalidIdWrite[] = "Неверный ID. Операция прервана!";
inline constexpr char kWriteRefused[] = "--> Команда записи отменена (nFWP или BOOT_LOCK)";
inline constexpr char kWarning[] = "-> Предупреждение!";
inline constexpr char kFileShorter[] = "-> Записываемый файл короче!";
inline constexpr char kWriteFlashDone[] = "Write FLASH complete.";

// "Потеряна связь с MEC (I100)": the lost-communication lines, by their family and code.
std::string lostMec(const char* code);            // "Потеряна связь с MEC (CODE)"
std::string lostMec16(const char* code);          // "Потеряна связь с MEC16 (CODE)"
std::string lostMec16Dot(const char* code);       // "Потеряна связь с MEC16 (CODE)."
std::string lostCommunication(const char* code);  // "Lost communication with MEC (CODE)."
}  // namespace mec_text

// The local date and time after the window's time prefix.
std::string mecTimeLine(const char* prefix);

// What the status byte says about the protections, with the lines of the operation's
// language; the shapes are coloured. True when the FWP pin or the Boot_Lock is active.
enum class MecLanguage { English, Russian };
bool judgeProtection(std::uint8_t status, MecLanguage language, MecFormView& view);

// The three writes that hand the flash back, each logged, the sequence going on either way.
struct ClosingCodes {
    const char* finish;   // FF3908h := 100h
    const char* zero;     // FF3908h := 0
    const char* disable;  // FF3910h := 0
};
void closingRegisterWrites(ProgrammerLink& link, TaskView& view, const ClosingCodes& codes,
                           const mec::WaitBounds& bounds);

// Shared by the window and its worker, owned by one of them at a time: the window fills it
// while the operation is starting, the worker uses it until its ending sets NONE again.
struct MecPassData {
    std::int32_t MecBlockCounter = 0;
    MecReadMode MecMode = MecReadMode::MainOnly;
    std::unique_ptr<DumpFile> dump;
    // The write: the file's first bytes, at most MAIN's size.
    std::vector<std::uint8_t> image;
    bool eraseInfo = false;
    // The operation ended with the OK signal.
    bool succeeded = false;
};

struct MecPassContext {
    ProgrammerLink& link;
    MecFormView& view;
    std::atomic<MecOperation>& operation;
    std::atomic<bool>& stopRequest;
    MecPassData& data;
    mec::WaitBounds bounds;
    // Requested once the owning window is going away.
    std::stop_token stop;
};

class ReadThread_MEC16 {
public:
    explicit ReadThread_MEC16(MecPassContext context) : c_(std::move(context)) {}
    // The thread body: the phase the operation state names.
    void Execute();

private:
    void erase();
    void readMain();
    void readInfo();
    void write();
    // The ending of the read and the write from the worker: link and file closed, the time
    // line, an empty line and NONE.
    void end(const char* timePrefix);
    bool awaitBlock();
    // Ends the MAIN read at STOP; `answering`: the ZIV sent the block it was asked for.
    void userBreak(bool answering);
    void readFailed(const char* code, bool releaseFirst);
    bool dumpCommitted(const char* completeLine);
    void readEnd(bool kept);
    void writeLost(const char* code);
    bool stopping() const { return c_.stop.stop_requested() || c_.link.stopRequested(); }
    // The failure line, or the operator's stop in its place (said once).
    void failureLine(const std::string& line);

    MecPassContext c_;
    bool stopShown_ = false;
};

}  // namespace ziv
