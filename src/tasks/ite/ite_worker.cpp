/*
 * Runs one ITE operation on the worker side, chosen by the shared ITE_Mode: a connection check, a
 * read into the dump file, an erase-write-verify for most chips, or a separate erase, blank check,
 * write and verify for the 8580. Each path talks to the ZIV over c_.link, drives the gauge and
 * logs in both languages. Each path then ends through ITE_EndOperation or ITE_EndOperationTimed,
 * which send the result signal, close the link, re-enable the buttons and set shared.succeeded.
 * Each path leaves the mode at NONE when it finishes. Once stopping() is true, messages sent
 * through failure() give way to a single stop notice.
 */
#include "tasks/ite/ite_worker.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/operation_end.h"
#include "core/time_line.h"

namespace ziv::ite {

namespace text {
inline constexpr Msg kNoAnswer = {
    "ITE мульт нам не отвечает, проверяйте соединение и настройки выводов. MB запитана? ",
    "ITE we do not respond, check the connection and settings. MB powered? "};
inline constexpr Msg kBusyId = {"BUSY error при получении ID!", "BUSY error ID read!"};
inline constexpr char kReceivedId[] = "Received ITE ID  -> ";
inline constexpr char kRevision[] = " rev -> ";
inline constexpr Msg kFlashSize = {"Размер FLASH памяти EC ", "Size embedded FLASH EC "};
inline constexpr Msg kInit = {"Преподготовка ITE ...", "INIT ..."};
inline constexpr Msg kInitDone = {"Закончили преподготовку ...", "INIT complete."};
inline constexpr Msg kReading = {"Читаю, пожалуйста ждите ...", "READ, please wait ..."};
inline constexpr Msg kReadBusy = {"Ошибка BUSY чтение", "Error BUSY Read_Init"};
inline constexpr Msg kBlockError = {"Ошибка при чтении блока ->", "ERROR reading block ->"};
inline constexpr Msg kReadDone = {"Мы все прочитали ", "Reading complete. "};
inline constexpr Msg kFileWriteFailed = {"!!! Ошибка записи файла !!! ", dump_text::kWriteFailed};
inline constexpr char kPartialKeptRu[] = "Частичный дамп сохранён в ";
inline constexpr char kBytesRu[] = " байт).";
inline constexpr Msg kCurrentTime = {kCurrentTimePrefixRu, kCurrentTimePrefix};
// Step one.
inline constexpr Msg kFfCount = {"Количество байт равных 0xFF в файле -> ",
                                 "The number of bytes equal to the value of FFh -> "};
inline constexpr Msg kWriting = {"Начинаем писать байты ...", "WRITE, please wait ..."};
inline constexpr Msg kChunkFailed = {"Ошибка записи во флеш или потеряна связь с ITE",
                                     "Error writing to flash or lost contact with ITE"};
inline constexpr Msg kWriteDone = {"Мы все записали. ", "WRITE complete."};
inline constexpr Msg kVerifying = {"Делаем сверку ... ", "Verify ... "};
inline constexpr Msg kVerifyInitBusy = {"Ошибка BUSY подготовка!", "ERROR BUSY INIT!"};
inline constexpr Msg kMismatch = {"!!! НЕ СОВПАДАЕТ !!!", "!!! ERROR The data does not match !!!"};
inline constexpr Msg kSame = {"Данные совпадают!", "The data is the same!"};
inline constexpr Msg kChipEraseSent = {"Команда стирания чипа отправлена ...", "ERASE complete."};
inline constexpr Msg kBlockInitDone = {"Инициализация закончена.", "INIT complete."};
inline constexpr Msg kErasing = {"Стирание...", "ERASE..."};
inline constexpr Msg kBlockProblem = {"Возможно, проблема с блоком:",
                                      "There may be a problem with the block:"};
inline constexpr Msg kFromAdr = {"От ADR: ", "From ADR: "};
inline constexpr Msg kTo = {"h до ", "h to "};
inline constexpr Msg kEraseDone = {"Стирание закончено.", "ERASE complete."};
// Step codes appended to kNoAnswer; they name the operation at which the ZIV fell silent.
inline constexpr char kBlockEraseCode[] = "(BLOCK ERASE)";
inline constexpr char kReadCode[] = "(Rxxx)";
// A ZIV that falls silent in the middle of a read, before the block's number.
inline constexpr char kReadBlockCode[] = "(READ BLOCK ";
inline constexpr char kWriteCode[] = "(Wxxx)";
// The 8580.
inline constexpr Msg kEraseBusy8580 = {"Ошибка BUSY стирания 8580!", "Error BUSY Erase 8580!"};
inline constexpr Msg kEraseAnswer8580 = {"Ошибка ответа при стирании 8580! ",
                                         "Error answer (erase 8580)! "};
inline constexpr Msg kErased8580 = {"Стерли 8580 успешно.", "Erase 8580 complete"};
inline constexpr Msg kBlankChecking = {"Проверка 8580 на чистоту ...",
                                       "Check clear, please wait ... "};
inline constexpr Msg kCheckBusy = {"Ошибка BUST при чтении!", "Error BUSY Read_Init!"};
inline constexpr Msg kVerifyBusy = {"Ошибка BUSY при чтении!", "Error BUSY Read_Init!"};
inline constexpr Msg kNotClear = {"Ошибка. Не стерто!", "Error. Not clear!"};
inline constexpr Msg kReadBlockError = {"Ошибка чтения блока -> ", "ERROR reading block -> "};
inline constexpr Msg kAllClear = {"Все стерто.", "All clear.!"};
inline constexpr Msg kWriteBytes = {"Записываем байты ...", "Write bytes..."};
inline constexpr Msg kWriteInitBusy = {"Ошибка BUSY Write_Init", "Error BUSY Write_Init"};
inline constexpr Msg kWriteAddrBusy = {"Ошибка BUSY Write_Bytes ADR 0x",
                                       "Error BUSY Write_Bytes ADR 0x"};
inline constexpr Msg kWriteBytesFailed = {"Ошибка Write_Bytes ADR 0x", "Error Write_Bytes ADR 0x"};
inline constexpr Msg kWriteComplete8580 = {"Завершено успешно", "Write complete"};
inline constexpr Msg kVerify8580 = {"Верификация ...", "Verify, please wait ... "};
inline constexpr Msg kNoMatch8580 = {"Ошибка. Не совпадает!", "Error. Values do not match!"};
inline constexpr Msg kSuccess8580 = {"Успешно!", "Succesffully!"};
}  // namespace text

namespace {

enum class WalkResult { Good, Different, ReadFailed };

// Uppercase hex padded with zeros to digits: hex(0x1A, 5) gives "0001A".
std::string hex(std::uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// An empty answer, meaning the ZIV stayed silent, never matches.
bool is(std::optional<std::uint8_t> answer, std::uint8_t expected) {
    return answer && *answer == expected;
}

}  // namespace

const char* modeText(IteMode mode) {
    switch (mode) {
        case IteMode::NONE:
            return "NONE";
        case IteMode::Check_connection:
            return "Check_connection";
        case IteMode::INIT_READ_ITE:
            return "INIT_READ_ITE";
        case IteMode::READ_ITE:
            return "READ_ITE";
        case IteMode::WRITE_ITE_step_one:
            return "WRITE_ITE_step_one";
        case IteMode::WRITE_ITE_8580:
            return "WRITE_ITE_8580";
    }
    // This return covers a value outside the enumeration.
    return "NONE";
}

void ITE_ReportNoAnswer(IteFormView& view, const std::string& code) {
    log(view, text::kNoAnswer, code);
}

void ReadThread_ITE::failure(const Msg& message, const std::string& tail) {
    // Stopping turns later failures into one stop notice. std::exchange returns the old flag, so
    // only the first call after the stop logs the notice, and every failure's own text is dropped.
    if (!stopping())
        log(c_.view, message, tail);
    else if (!std::exchange(stopShown_, true))
        log(c_.view, stop_text::kStoppedRu, stop_text::kStopped);
}

void ReadThread_ITE::noAnswer(const std::string& code) {
    failure(text::kNoAnswer, code);
}

void ReadThread_ITE::Execute() {
    // INIT_READ_ITE prepares the chip, moves the mode on to READ_ITE and reads in the same call. A
    // failed preparation has already ended the operation. NONE does nothing.
    switch (c_.shared.ITE_Mode.load()) {
        case IteMode::Check_connection:
            checkConnection();
            return;
        case IteMode::INIT_READ_ITE:
            if (!readPreparation())
                return;
            c_.shared.ITE_Mode.store(IteMode::READ_ITE);
            [[fallthrough]];
        case IteMode::READ_ITE:
            read();
            return;
        case IteMode::WRITE_ITE_step_one:
            writeStepOne();
            return;
        case IteMode::WRITE_ITE_8580:
            write8580();
            return;
        case IteMode::NONE:
            return;
    }
}

void ReadThread_ITE::power(bool on) {
    ITE_ExternalPower(link(), c_.shared.external, on, c_.pauses, c_.stop);
}

void ReadThread_ITE::gauge(Rgb colour, std::int64_t max) {
    c_.view.setGaugeColour(colour);
    // Progress goes back to 0 before the new maximum is set.
    c_.view.setGaugeProgress(0);
    c_.view.setGaugeMax(max);
}

// ---- the two ends ----

// Power off before the signal.
void ReadThread_ITE::ITE_EndOperation(std::uint8_t signal) {
    // Re-enables the five buttons and records success only for kSuccessSignal. Resetting the mode
    // is left to the caller.
    power(false);
    ITE_SendWait(link(), signal);
    c_.link.close();
    for (ButtonId b :
         {button::kCheck, button::kExit, button::kRead, button::kWrite, button::kApply})
        c_.view.setButtonEnabled(b, true);
    c_.shared.succeeded = signal == cmd::kSuccessSignal;
}

// The signal before the power off, and the time line between them.
void ReadThread_ITE::ITE_EndOperationTimed(std::uint8_t signal) {
    // Unlike ITE_EndOperation, this also logs the current time and resets the mode itself.
    ITE_SendWait(link(), signal);
    log(c_.view, text::kCurrentTime, localTimeText());
    power(false);
    c_.link.close();
    for (ButtonId b :
         {button::kCheck, button::kExit, button::kWrite, button::kApply, button::kRead})
        c_.view.setButtonEnabled(b, true);
    c_.shared.succeeded = signal == cmd::kSuccessSignal;
    c_.shared.ITE_Mode.store(IteMode::NONE);
}

// A failed read keeps what it read as NAME.partial and says so.
void ReadThread_ITE::failDump() {
    // Without a dump file there is nothing to keep. keepPartial's text, which is empty when
    // nothing was kept, serves as the English line; the Russian line is built from the partial
    // path and the byte count. Resetting the file makes a second call do nothing.
    if (!c_.shared.ITE_DumpFile)
        return;
    const DumpFile& dump = *c_.shared.ITE_DumpFile;
    if (const std::string kept = c_.shared.ITE_DumpFile->keepPartial(); !kept.empty())
        log(c_.view,
            text::kPartialKeptRu + dump.partial().string() + " (" + std::to_string(dump.size()) +
                text::kBytesRu,
            kept);
    c_.shared.ITE_DumpFile.reset();
}

// ---- connection check ----

void ReadThread_ITE::checkConnection() {
    IteShared& s = c_.shared;
    // Power comes on and settles before the presence command. Silence at either step below logs
    // the code (00).
    power(true);
    pause(c_.pauses.settle, c_.stop);
    bool good = false;
    ChipId id;
    if (!is(ITE_Command(link(), CommandKind::Presence), answer::kDone)) {
        noAnswer("(00)");
    } else {
        id = ITE_ReadChipID(link(), s.ITE_ChipID);
        if (id.busy)
            failure(text::kBusyId);
        else if (!id.answered)
            noAnswer("(00)");
        else
            good = true;
    }
    // Any failure leaves READ and WRITE disabled, so only a good check enables them.
    if (!good) {
        power(false);
        ITE_SendWait(link(), cmd::kFailureSignal);
        c_.link.close();
        c_.view.setButtonEnabled(button::kRead, false);
        c_.view.setButtonEnabled(button::kWrite, false);
        s.succeeded = false;
        s.ITE_Mode.store(IteMode::NONE);
        return;
    }
    // The high and low bytes form four hex digits: high 0x12, low 0x34 and revision 5 give "1234
    // rev -> 05".
    logBoth(c_.view, text::kReceivedId + hex(id.high, 2) + hex(id.low, 2) + text::kRevision +
                         hex(id.revision, 2));
    power(false);
    ITE_SendWait(link(), cmd::kSuccessSignal);
    c_.link.close();
    c_.view.setButtonEnabled(button::kRead, true);
    c_.view.setButtonEnabled(button::kWrite, true);
    // A FLASH= key in the entry wins. Otherwise kChip8386 gets 192 KB and any other chip 128 KB.
    if (!s.settings.ITE_FlashFixed) {
        if (s.ITE_ChipID == kChip8386) {
            s.settings.ITE_FlashKB = 192;
            log(c_.view, text::kFlashSize, "192KB!");
        } else {
            s.settings.ITE_FlashKB = 128;
        }
    }
    s.succeeded = true;
    s.ITE_Mode.store(IteMode::NONE);
}

// ---- read ----

bool ReadThread_ITE::readPreparation() {
    pause(c_.pauses.settle, c_.stop);
    if (!is(ITE_Command(link(), CommandKind::Presence), answer::kDone)) {
        noAnswer(text::kReadCode);
        failDump();
        ITE_EndOperation(cmd::kFailureSignal);
        c_.shared.ITE_Mode.store(IteMode::NONE);
        return false;
    }
    log(c_.view, text::kInit);
    // On the 8580 only k8580ReadSetup runs. For other chips, the index of the first failing step
    // of kReadPreparation picks the code that is logged, and the dump is kept as partial before
    // the end.
    if (c_.shared.ITE_ChipID == kChip8580) {
        runSteps(link(), k8580ReadSetup);
    } else if (const auto failed = runSteps(link(), kReadPreparation)) {
        noAnswer(kReadPreparation[*failed].code);
        failDump();
        ITE_EndOperation(cmd::kFailureSignal);
        c_.shared.ITE_Mode.store(IteMode::NONE);
        return false;
    }
    log(c_.view, text::kInitDone);
    return true;
}

void ReadThread_ITE::read() {
    IteShared& s = c_.shared;
    pause(c_.pauses.beforeRead, c_.stop);
    log(c_.view, text::kReading);
    // The gauge advances one step per block of kBlockSize bytes.
    const std::uint32_t blocks = flashBytes() / kBlockSize;
    gauge(colour::kGreen, blocks);
    bool failed = false;
    for (std::uint32_t b = 0; b < blocks && !failed; ++b) {
        // On the 8580, a register batch addresses each block before it is read.
        if (s.ITE_ChipID == kChip8580 &&
            !is(ITE_RegBatch(link(),
                             batchAddressBlock(kReadAddressing, static_cast<std::uint16_t>(b))),
                answer::kDone)) {
            failure(text::kReadBusy);
            failed = true;
            break;
        }
        // A stop skips the read and yields an unanswered Block. The silent path below then runs,
        // and failure() turns it into the stop notice.
        const Block block = stopping() ? Block{} : ITE_ReadBlock(link());
        if (!block.answered || block.status != answer::kDone) {
            // Once: the block the ZIV fell silent at, or the status it refused it with.
            if (block.answered)
                failure(text::kBlockError, std::to_string(b + 1));
            else
                noAnswer(text::kReadBlockCode + std::to_string(b + 1) + ")");
            failed = true;
            break;
        }
        // Blocks go to the dump file in address order.
        s.ITE_DumpFile->write(block.data);
        c_.view.setGaugeProgress(b + 1);
    }
    // The file is committed only after every block has arrived. A commit failure is logged with
    // the system's reason, and the dump is kept as partial.
    if (!failed && !s.ITE_DumpFile->commit()) {
        failure(text::kFileWriteFailed);
        c_.view.systemReason(s.ITE_DumpFile->failure());
        failed = true;
    }
    // The success message follows the end signal, and the time line is logged either way.
    if (failed) {
        failDump();
        ITE_EndOperation(cmd::kFailureSignal);
    } else {
        s.ITE_DumpFile.reset();
        ITE_EndOperation(cmd::kSuccessSignal);
        log(c_.view, text::kReadDone);
    }
    log(c_.view, text::kCurrentTime, localTimeText());
    s.ITE_Mode.store(IteMode::NONE);
}

// ---- erase, write and verify of every ITE but the 8580 ----

void ReadThread_ITE::writeStepOne() {
    IteShared& s = c_.shared;
    pause(c_.pauses.beforeErase, c_.stop);
    // The shared blockErase flag picks the erase. Either erase ends the operation itself when it
    // fails.
    if (!(s.blockErase ? blockErase() : chipErase()))
        return;
    // Only the first flashBytes() bytes of the image are counted and written.
    const auto image = std::span<const std::uint8_t>(s.ITE_Image).first(flashBytes());
    log(c_.view, text::kFfCount,
        std::to_string(std::count(image.begin(), image.end(), std::uint8_t{0xFF})));
    log(c_.view, text::kWriting);
    gauge(colour::kRed, flashBytes() / kChunkSize);
    // The answer to the stream's start carries nothing; a silent ZIV shows at the first chunk.
    sendAndAwaitByte(c_.link, cmd::kWriteStart, c_.bounds.byteAnswer);
    // The buffer holds the write command byte followed by one chunk, and it is reused for every
    // chunk.
    std::vector<std::uint8_t> chunk(1 + kChunkSize);
    chunk[0] = cmd::kWrite128;
    std::int64_t done = 0;
    for (std::uint32_t offset = 0; offset < flashBytes(); offset += kChunkSize) {
        std::copy_n(image.begin() + offset, kChunkSize, chunk.begin() + 1);
        // A stop counts as a failed chunk, and either case ends the operation with its time line.
        if (stopping() ||
            !is(sendAndAwaitByte(c_.link, chunk, c_.bounds.blockAnswer), answer::kDone)) {
            failure(text::kChunkFailed);
            ITE_EndOperationTimed(cmd::kFailureSignal);
            return;
        }
        c_.view.setGaugeProgress(++done);
    }
    log(c_.view, text::kWriteDone);
    // Verification follows after its pause, and verifyStepOne ends the operation.
    pause(c_.pauses.beforeVerify, c_.stop);
    verifyStepOne();
}

bool ReadThread_ITE::chipErase() {
    log(c_.view, text::kInit);
    // kChipErase runs in two parts so that INIT complete is logged between them. A failure in the
    // second part returns its index within that part, so kChipEraseInitSteps is added back: index
    // 2 of the tail becomes kChipEraseInitSteps + 2, and steps then gives the right code.
    const std::span<const RegStep> steps = kChipErase;
    std::optional<std::size_t> failed = runSteps(link(), steps.first(kChipEraseInitSteps));
    if (!failed) {
        log(c_.view, text::kInitDone);
        failed = runSteps(link(), steps.subspan(kChipEraseInitSteps));
        if (failed)
            *failed += kChipEraseInitSteps;
    }
    if (failed) {
        noAnswer(steps[*failed].code);
        ITE_EndOperationTimed(cmd::kFailureSignal);
        return false;
    }
    log(c_.view, text::kChipEraseSent);
    return true;
}

bool ReadThread_ITE::blockErase() {
    // Silence, a refused step or a stop logs the BLOCK ERASE code and ends the operation with its
    // time line.
    const auto fail = [this] {
        noAnswer(text::kBlockEraseCode);
        ITE_EndOperationTimed(cmd::kFailureSignal);
        return false;
    };
    if (runSteps(link(), kBlockErasePreparation))
        return fail();
    log(c_.view, text::kBlockInitDone);
    log(c_.view, text::kErasing);
    // The gauge runs to ITE_FlashKB and advances once per erase block.
    gauge(colours::kFuchsia, c_.shared.settings.ITE_FlashKB);
    bool headerShown = false;
    std::int64_t done = 0;
    for (std::uint32_t a = 0; a < flashBytes(); a += kEraseBlockSize) {
        if (stopping() || runSteps(link(), blockEraseSteps(a)))
            return fail();
        std::optional<std::uint8_t> status;
        // The status is polled up to kStatusPolls times until bit 0 clears. If it never clears,
        // the last status read is judged. Silence fails at once.
        for (int poll = 0; poll < kStatusPolls; ++poll) {
            status = ITE_Command(link(), CommandKind::Read);
            if (!status)
                return fail();
            if ((*status & 0x01) == 0)
                break;
        }
        // A wrong status does not stop the erase. The header is logged once, then each suspect
        // range: a = 0x400 gives "From ADR: 00400h to 00800h [" followed by the status in hex.
        if (*status != kGoodEraseStatus) {
            if (!headerShown)
                log(c_.view, text::kBlockProblem);
            headerShown = true;
            const std::string tail = "[" + hex(*status, 2) + " (FCh)]" + "\n";
            log(c_.view,
                text::kFromAdr.ru + hex(a, 5) + text::kTo.ru + hex(a + 1024, 5) + "h " + tail,
                text::kFromAdr.en + hex(a, 5) + text::kTo.en + hex(a + 1024, 5) + "h " + tail);
        }
        // kClose ends each block's sequence before the next block starts.
        if (runSteps(link(), kClose))
            return fail();
        c_.view.setGaugeProgress(++done);
    }
    log(c_.view, text::kEraseDone);
    return true;
}

void ReadThread_ITE::verifyStepOne() {
    IteShared& s = c_.shared;
    log(c_.view, text::kVerifying);
    const std::uint32_t blocks = flashBytes() / kBlockSize;
    gauge(colour::kYellow, blocks);
    // Both the entry preamble and the read start must succeed before blocks are read. A failure of
    // either is reported as BUSY at init.
    if (runSteps(link(), kEntryPreamble) || runSteps(link(), kReadStart)) {
        failure(text::kVerifyInitBusy);
        ITE_EndOperationTimed(cmd::kFailureSignal);
        return;
    }
    int mismatches = 0;
    // Reading stops once kMismatchLimit differences are found. Each difference is logged to the
    // Russian log only, with its address, the byte written and the byte read.
    for (std::uint32_t b = 0; b < blocks && mismatches < kMismatchLimit; ++b) {
        const Block block = stopping() ? Block{} : ITE_ReadBlock(link());
        if (!block.answered || block.status != answer::kDone) {
            // The block error is logged first, followed by the Wxxx code when the ZIV fell silent.
            failure(text::kBlockError, std::to_string(b + 1));
            if (!block.answered)
                noAnswer(text::kWriteCode);
            ITE_EndOperationTimed(cmd::kFailureSignal);
            return;
        }
        for (std::uint32_t i = 0; i < kBlockSize; ++i) {
            const std::uint32_t address = b * kBlockSize + i;
            if (block.data[i] == s.ITE_Image[address])
                continue;
            c_.view.addRussianLine("Adress: " + hex(address, 5) + "h WR:" +
                                   hex(s.ITE_Image[address], 2) + "h RD:" + hex(block.data[i], 2));
            if (++mismatches == kMismatchLimit)
                break;
        }
        // The gauge does not advance for the block in which the limit was reached.
        if (mismatches < kMismatchLimit)
            c_.view.setGaugeProgress(b + 1);
    }
    if (mismatches > 0) {
        log(c_.view, text::kMismatch);
        ITE_EndOperationTimed(cmd::kFailureSignal);
    } else {
        log(c_.view, text::kSame);
        ITE_EndOperationTimed(cmd::kSuccessSignal);
    }
}

// ---- the 8580: erase, blank check, write and verify of 128 KB ----

void ReadThread_ITE::write8580() {
    // Failures end the operation without the time line and reset the mode here, because
    // ITE_EndOperation does not.
    const auto fail = [this] {
        ITE_EndOperation(cmd::kFailureSignal);
        c_.shared.ITE_Mode.store(IteMode::NONE);
    };
    pause(c_.pauses.settle, c_.stop);
    // steps counts from 1, so the log names the preamble step that was refused.
    int steps = 0;
    for (const EraseStep8580& step : k8580ErasePreamble) {
        ++steps;
        std::optional<std::uint8_t> answer;
        // A bareData step sends only its value. The other steps send the register address and then
        // the value, unless the address was already answered busy.
        if (step.bareData) {
            answer = ITE_Command(link(), CommandKind::Data, step.value);
        } else {
            answer = ITE_Command(link(), CommandKind::Address, step.reg);
            if (answer && *answer != answer::kBusy)
                answer = ITE_Command(link(), CommandKind::Data, step.value);
        }
        // A silent ZIV counts as a refusal at this step.
        if (!answer || *answer == answer::kBusy) {
            failure(text::kEraseBusy8580, std::to_string(steps));
            return fail();
        }
    }
    std::optional<std::uint8_t> status;
    // Up to kErasePolls8580 reads, each after its pause, wait for k8580Done. Silence ends the
    // operation with the ERASE 8580 code, and any other final status is logged in hex.
    for (int round = 0; round < kErasePolls8580; ++round) {
        pause(c_.pauses.erasePoll8580, c_.stop);
        status = ITE_Command(link(), CommandKind::Read);
        if (!status) {
            noAnswer("(ERASE 8580)");
            return fail();
        }
        if (*status == answer::k8580Done)
            break;
    }
    if (*status != answer::k8580Done) {
        failure(text::kEraseAnswer8580, hex(*status, 2));
        return fail();
    }
    log(c_.view, text::kErased8580);
    pause(c_.pauses.beforeRead, c_.stop);
    // The blank check runs first, then the write. Either failing ends the operation, and
    // verification runs only after both succeed.
    if (!blankCheck8580() || !writeBlocks8580())
        return fail();
    verify8580();
}

bool ReadThread_ITE::blankCheck8580() {
    log(c_.view, text::kBlankChecking);
    gauge(colour::kYellow, k8580FlashSize / kBlockSize);
    // The select register is written before the block walk starts.
    ITE_RegWrite(link(), k8580Select.reg, k8580Select.value);
    for (std::uint32_t j = 0; j < k8580FlashSize / kBlockSize; ++j) {
        // A batch addresses each block first. A refused batch logs both the busy message and the
        // not-clear message.
        if (!is(ITE_RegBatch(link(),
                             batchAddressBlock(kCheckAddressing, static_cast<std::uint16_t>(j))),
                answer::kDone)) {
            failure(text::kCheckBusy);
            failure(text::kNotClear);
            return false;
        }
        const Block block = stopping() ? Block{} : ITE_ReadBlock(link());
        if (!block.answered || block.status != answer::kDone) {
            failure(text::kReadBlockError, std::to_string(j + 1));
            return false;
        }
        // Any byte other than 0xFF in the block means the flash is not erased.
        if (!std::all_of(block.data.begin(), block.data.end(),
                         [](std::uint8_t b) { return b == 0xFF; })) {
            log(c_.view, text::kNotClear);
            return false;
        }
        c_.view.setGaugeProgress(j + 1);
    }
    log(c_.view, text::kAllClear);
    return true;
}

bool ReadThread_ITE::writeBlocks8580() {
    pause(c_.pauses.beforeRead, c_.stop);
    log(c_.view, text::kWriteBytes);
    gauge(colour::kRed, k8580FlashSize / kBlockSize);
    // The write setup batch runs once. A busy answer or silence fails before any block is written.
    const auto setup = ITE_RegBatch(link(), batchWriteSetup());
    if (!setup || *setup == answer::kBusy) {
        failure(text::kWriteInitBusy);
        return false;
    }
    std::vector<std::uint8_t> chunk(1 + kBlockSize);
    chunk[0] = cmd::kWrite256;
    std::int64_t written = 0;
    // For each block, an address batch runs first, then the write command with the block's bytes,
    // which must be answered k8580Done. A stop fails at the next address.
    for (std::uint32_t a = 0; a < k8580FlashSize; a += kBlockSize) {
        const auto addressed =
            stopping() ? std::nullopt : ITE_RegBatch(link(), batchWriteAddress(a));
        if (!addressed || *addressed == answer::kBusy) {
            failure(text::kWriteAddrBusy, hex(a, 5));
            return false;
        }
        std::copy_n(c_.shared.ITE_Image.begin() + a, kBlockSize, chunk.begin() + 1);
        if (!is(sendAndAwaitByte(c_.link, chunk, c_.bounds.blockAnswer), answer::k8580Done)) {
            failure(text::kWriteBytesFailed, hex(a, 5));
            return false;
        }
        c_.view.setGaugeProgress(++written);
    }
    return true;
}

void ReadThread_ITE::verify8580() {
    log(c_.view, text::kWriteComplete8580);
    pause(c_.pauses.beforeRead, c_.stop);
    log(c_.view, text::kVerify8580);
    gauge(colour::kGreen, k8580FlashSize / kBlockSize);
    ITE_RegWrite(link(), k8580Select.reg, k8580Select.value);
    WalkResult result = WalkResult::Good;
    // The walk stops at the first failing block. j is kept after the loop so that a read failure
    // names that block, counted from 1.
    std::uint32_t j = 0;
    for (; j < k8580FlashSize / kBlockSize; ++j) {
        if (!is(ITE_RegBatch(link(),
                             batchAddressBlock(kCheckAddressing, static_cast<std::uint16_t>(j))),
                answer::kDone)) {
            failure(text::kVerifyBusy);
            result = WalkResult::Different;
            break;
        }
        const Block block = stopping() ? Block{} : ITE_ReadBlock(link());
        if (!block.answered || block.status != answer::kDone) {
            result = WalkResult::ReadFailed;
            break;
        }
        if (!std::equal(block.data.begin(), block.data.end(),
                        c_.shared.ITE_Image.begin() + j * kBlockSize)) {
            result = WalkResult::Different;
            break;
        }
        c_.view.setGaugeProgress(j + 1);
    }
    // Only a full good walk logs success and the time line before sending the success signal.
    switch (result) {
        case WalkResult::Different:
            failure(text::kNoMatch8580);
            ITE_EndOperation(cmd::kFailureSignal);
            break;
        case WalkResult::ReadFailed:
            failure(text::kReadBlockError, std::to_string(j + 1));
            ITE_EndOperation(cmd::kFailureSignal);
            break;
        case WalkResult::Good:
            log(c_.view, text::kSuccess8580);
            log(c_.view, text::kCurrentTime, localTimeText());
            ITE_EndOperation(cmd::kSuccessSignal);
            break;
    }
    c_.shared.ITE_Mode.store(IteMode::NONE);
}

}  // namespace ziv::ite
