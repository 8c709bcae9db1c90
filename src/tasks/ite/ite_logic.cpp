/*
 * Runs the ITE flash window on the user-interface thread. The constructor fills the motherboard
 * list from the connection database with every action button off. A selection parses its entry
 * into shared_.settings and enables only APPLY, and APPLY sends the pin settings and enables
 * CHECK. CHECK, READ and WRITE each identify the programmer, prepare the file or the image, and
 * hand the exchange to ReadThread_ITE on the worker through start(). The mode in shared_ refuses
 * clicks while a worker runs; start() also locks the list and pin box, and releaseMotherboardList
 * gives them back on the view thread once the worker returns.
 */
#include "tasks/ite/ite_logic.h"

#include <cstdio>

#include "core/image_loader.h"
#include "core/regular_file.h"
#include "core/time_line.h"
#include "link/identify.h"
#include "tasks/shared/connection_database.h"

namespace ziv::ite {

namespace text {
// Each Msg pairs a Russian and an English line, and both are handed to log.
inline constexpr Msg kPinMissing = {"Не найдена или не верна информация о номере контакта сигнала ",
                                    "Information about the contact number is not found or false! "};
inline constexpr Msg kSelectedSize = {"Выбран размер FLASH ITE ", "Selected FLASH ITE size "};
inline constexpr Msg kNoKbPins = {
    "Не найдена информация по количеству контактов разьема клавиатуры на MB!",
    "Not found the information on the number of contacts on the keyboard connector MB!"};
inline constexpr Msg kBadKbPins = {
    "Неверное количество контактов разьема клавиатуры (23 < допустимо < 33)!",
    "Wrong number of keyboard connector contacts (23 < acceptable <33)!"};
inline constexpr Msg kContactBeyond = {
    "Номер контакта больше количества контактов разьема клавиатуры! Ничего не изменено.",
    "A contact number is larger than the keyboard connector! Nothing changed."};
inline constexpr Msg kMirrorUnapplied = {
    "Коррекция под обратный шлейф не выполнена: настройки не отправлены.",
    "The reverse cable correction was not made: no settings sent."};
inline constexpr Msg kCurrentTime = {kCurrentTimePrefixRu, kCurrentTimePrefix};
inline constexpr Msg kExternalSettings = {"Выбраны настройки под внешнюю плату",
                                          "External board settings"};
inline constexpr Msg kBoardAbsent = {"Внешняя плата не подключена!",
                                     "External board not connected!"};
inline constexpr Msg kBoardUnknown = {"Ошибка опознования типа внешней платы!",
                                      "Error recognition external board!"};
inline constexpr Msg kBoard12 = {"Внешняя плата подключена! (1-2)",
                                 "External board connected! (1-2)"};
inline constexpr Msg kBoard3132 = {"Внешняя плата подключена! (31-32)",
                                   "External board connected! (31-32)"};
inline constexpr Msg kSending = {"Отправляем настройки.", "Send the settings."};
inline constexpr Msg kSetupModeError = {"Ошибка при входе в режим настроек.",
                                        "Error when entering the setup mode."};
inline constexpr Msg kAllSent = {"Настройки все отправлены.", "All settings sent."};
inline constexpr Msg kPinError = {"Ошибка протокола при настройке выводов.",
                                  "Protocol error when setting pins."};
inline constexpr Msg kChecking = {"Проверка связи ...", "Check connection ..."};
inline constexpr Msg kFound = {"Программатор найден и готов к работе.",
                               "The programmer is found and ready to go."};
inline constexpr Msg kConnectAdapter = {"Подключите адаптер и продолжайте!",
                                        "\u0421onnect the adapter and continue!"};
inline constexpr Msg kReadCancelled = {"Чтение отмененено пользователем. Все сворачиваем. (RD_DLG)",
                                       "Reading canceled by the user. All displace. (RD_DLG)"};
inline constexpr Msg kCreateFailed = {"Ошибка при создании файла. (RD_CRT_DLG)",
                                      "Error creating file. (RD_CRT_DLG)"};
inline constexpr Msg kSaveTo = {"Сохраняем в файл: ", "Write to file: "};
inline constexpr Msg kReadStart = {"Начинаем чтение ITE ...", "Reading start..."};
inline constexpr Msg kWriteCancelled = {
    "Запись отмененена пользователем. Все сворачиваем. (WR_DLG)",
    "WRITE canceled by the user. all displace. (WR_DLG)"};
inline constexpr Msg kOpenFailed = {"Ошибка при открытии файла. (WR_OPN_DLG)",
                                    "Error opening the file. (WR_OPN_DLG)"};
inline constexpr Msg kDataFile = {"Пишем из файла: ", "Data file: "};
inline constexpr Msg kLoaded = {"Считали в буфер ", "File loaded to buffer "};
inline constexpr Msg kLoadedUnit = {"h байт", "h bytes"};
}  // namespace text

namespace {

// A loaded list shows yellow with black text; a missing or unreadable database shows white with
// red.
constexpr Rgb kYellowBackground = colour::kYellow;
constexpr Rgb kWhite{255, 255, 255};

}  // namespace

// Built once, on the first call, and returned by reference for the rest of the program.
const std::vector<std::string>& russianInstructions() {
    static const std::vector<std::string> lines = {
        "                                   Порядок подключения:",
        "1 Подключить нужным шлейфом программатор и MB. ",
        "  Кол-во контактов в шлейфе должно быть равно количеству контактов разьема ",
        "  клавиатуры. На программаторе шлейф \"загоняем\" к первому выводу! MB не ",
        "  запитывать! Программатор подключить к PC. Не забудьте про землю между ",
        "  программатором и MB!",
        "2 Настроить управляющие сигналы и нажать \"APPLY\".  ",
        "3 Подключить адаптер питания к MB. Не АКБ!",
        "4 Подождать 3-5 секунд.",
        "5 Теперь \"READ\" или \"WRITE\". По окончании - отключить питание от MB ",
        "  и отключить шлейф.",
        "",
        "Чтение  128КБ около 13 сек. ",
        "Запись до 4 минут и напрямую зависит от \"содержимого\" прошивки. ",
        "Память мультиконтроллера, на большинстве плат, используется на 50%, ",
        "поэтому время записи около 2 минут (120сек)",
        ""};
    return lines;
}

const std::vector<std::string>& englishInstructions() {
    static const std::vector<std::string> lines = {
        "                               __ Step by step __",
        "",
        " 1  Connect the programmer and MB witch flexible cable.",
        "    Number of contacts in the flexible cable must be equal to the number of contact ",
        "    keyboard jack. On the programmer, flexible cable set from the first contact! MB ",
        "    is not powered! The programmer connect to the PC. Do not forget about the GROUND ",
        "    between  the programmer and the MB!",
        " 2  Set the control signals (drop-down list) and click \"Apply settings\". ",
        " 3  Connect the adapter (not battery!), and after 3-5 seconds click ",
        "    \"Check connection\". ",
        " 4  Now the \"Read\" or \"Write\". After complete- disconnect power from MB and ",
        "    disconnect flexible cable.",
        ""};
    return lines;
}

// view_ and link_ are taken from d_, which only works because d_ is declared before them. All five
// buttons stay off until a usable selection.
IteWindowLogic::IteWindowLogic(IteWindowDeps deps)
    : d_(std::move(deps)), view_(d_.view), link_(*d_.driver, kLinkBufferSize) {
    for (ButtonId b :
         {button::kApply, button::kCheck, button::kRead, button::kWrite, button::kPinBox})
        view_.setButtonEnabled(b, false);
    loadList();
}

// The worker uses link_, view_ and shared_, so it is stopped before they go.
IteWindowLogic::~IteWindowLogic() {
    worker_.stopAndJoin();
}

// On failure listLoaded_ stays false, so every selection is ignored and the list shows just the
// no-file item.
void IteWindowLogic::loadList() {
    const DatabaseRead database = readConnectionDatabase(d_.database);
    if (!database.ok()) {
        items_ = {settings_text::kNoFile};
        view_.setMotherboardItems(items_);
        view_.selectMotherboard(0);
        view_.setMotherboardColours(kWhite, colour::kRed);
        // A missing file is only marked in the list; any other read error also shows the system
        // reason.
        if (!database.missing)
            view_.systemReason(databaseProblem(d_.database, database.error));
        return;
    }
    listLoaded_ = true;
    // Index 0 is treated as no board, both by the select handler and by every selected_ > 0 check.
    items_ = motherboardItems(database.entries);
    view_.setMotherboardItems(items_);
    view_.selectMotherboard(0);
    view_.setMotherboardColours(kYellowBackground, colour::kBlack);
}

// Index 0 and out-of-range indexes are never external. Otherwise the entry is external when its
// text contains kExternalKey.
bool IteWindowLogic::selectedExternal() const {
    return selected_ > 0 && static_cast<std::size_t>(selected_) < items_.size() &&
           items_[static_cast<std::size_t>(selected_)].find(settings_text::kExternalKey) !=
               std::string::npos;
}

// Returns the window to no selection: all five buttons off, index 0 shown, and no pending mirror
// refusal.
void IteWindowLogic::disableForSelection() {
    for (ButtonId b :
         {button::kApply, button::kCheck, button::kRead, button::kWrite, button::kPinBox})
        view_.setButtonEnabled(b, false);
    view_.setMotherboardColours(kYellowBackground, colour::kBlack);
    view_.selectMotherboard(0);
    selected_ = 0;
    mirrorUnapplied_ = false;
}

// Refused until the list is loaded, while a worker runs, and for an index outside the list.
void IteWindowLogic::ITE_ComboBox_MB_SWITCHSelect(int index) {
    if (!listLoaded_ || mode() != IteMode::NONE || index < 0 ||
        static_cast<std::size_t>(index) >= items_.size())
        return;
    if (index == 0) {
        disableForSelection();
        return;
    }
    selected_ = index;
    // The forward numbers are read again, whatever the box shows.
    mirrorUnapplied_ = false;
    const std::string& entry = items_[static_cast<std::size_t>(index)];
    Settings& s = shared_.settings;
    // parseEntry fills shared_.settings in place, so a failed parse may leave it partly changed.
    const ParseOutcome parsed = parseEntry(entry, s);
    if (!parsed.invalidNumber.empty()) {
        view_.showErrorBox(parsed.invalidNumber);
        return;
    }
    // The pin box is set before the ok check. disableForSelection below turns it off again when
    // the parse fails.
    view_.setButtonEnabled(button::kPinBox, !parsed.external);
    if (!parsed.ok) {
        log(view_, text::kPinMissing);
        // The failing key is logged in both languages as it stands.
        log(view_, parsed.failedKey, parsed.failedKey);
        disableForSelection();
        return;
    }
    shared_.external = parsed.external;
    // For example, an ITE_FlashKB of 128 logs "128KB".
    if (!parsed.external)
        log(view_, text::kSelectedSize, std::to_string(s.ITE_FlashKB) + "KB");
    // A new selection voids any settings sent before it, so CHECK, READ and WRITE stay off until
    // APPLY succeeds again.
    view_.setButtonEnabled(button::kApply, true);
    for (ButtonId b : {button::kCheck, button::kRead, button::kWrite})
        view_.setButtonEnabled(b, false);
    view_.setMotherboardColours(colours::kSkyBlue, colour::kBlack);
    view_.focusApply();
}

// Refused while running, with nothing selected, or for an external board, whose pins come from the
// board.
void IteWindowLogic::ITE_CheckBoxClick() {
    if (mode() != IteMode::NONE || selected_ <= 0 || selectedExternal())
        return;
    // mirrorPins rewrites the pin map from the selected entry.
    const MirrorOutcome m =
        mirrorPins(items_[static_cast<std::size_t>(selected_)], shared_.settings.ITE_PinMap);
    // A refused correction is refused again at the next click, which brings the box back to
    // the numbers the map holds.
    if (m.result != MirrorResult::Done)
        mirrorUnapplied_ = !mirrorUnapplied_;
    switch (m.result) {
        case MirrorResult::Done:
            break;
        case MirrorResult::NoKbPins:
            log(view_, text::kNoKbPins);
            break;
        case MirrorResult::BadKbPins:
            log(view_, text::kBadKbPins);
            break;
        case MirrorResult::ContactBeyondConnector:
            log(view_, text::kContactBeyond);
            break;
        case MirrorResult::InvalidNumber:
            view_.showErrorBox(m.invalidNumber);
            break;
    }
}

bool IteWindowLogic::open() {
    return identifyProgrammer(link_, LinkVariant::Ite, view_) == IdentifyResult::Ready;
}

// Nothing is sent while a mirror refusal is pending, so the ZIV never gets a map that differs from
// the box.
void IteWindowLogic::ITE_SETUP_BitBtnClick() {
    if (mode() != IteMode::NONE || selected_ <= 0)
        return;
    if (mirrorUnapplied_) {
        log(view_, text::kMirrorUnapplied);
        return;
    }
    // The time is logged before identifying, so it heads the identify lines.
    log(view_, text::kCurrentTime, localTimeText());
    if (!open())
        return;
    Settings& s = shared_.settings;
    const bool external = selectedExternal();
    ExternalAssignment board{};
    if (external) {
        log(view_, text::kExternalSettings);
        link_.sendByte(cmd::kBoardDetect);
        const bool answered = awaitExactly(link_, 2, d_.bounds.byteAnswer);
        // A missing answer counts as code 0. Code 0 means no board and 3 an unknown board; 1 picks
        // orientation 1-2, and any other code picks 31-32.
        const int code = answered ? boardCode(link_.buffer[0], link_.buffer[1]) : 0;
        if (!answered || code == 0 || code == 3) {
            log(view_, code == 3 ? text::kBoardUnknown : text::kBoardAbsent);
            // After the failure byte, CHECK, READ and WRITE go off, so a previous APPLY cannot be
            // used with this board.
            ITE_SendWait(link(), cmd::kFailureSignal);
            link_.close();
            for (ButtonId b : {button::kCheck, button::kRead, button::kWrite})
                view_.setButtonEnabled(b, false);
            return;
        }
        log(view_, code == 1 ? text::kBoard12 : text::kBoard3132);
        board = externalAssignment(code == 1 ? BoardOrientation::Forward12
                                             : BoardOrientation::Reverse3132);
        // The board's pins replace the numbers parsed from the entry.
        loadExternalPins(s.ITE_PinMap, board);
    }
    log(view_, text::kSending);
    // The ZIV must answer kSettingsMode before any pin command; otherwise the link is closed with
    // no signal byte.
    if (ITE_Command(link(), CommandKind::Settings) != answer::kSettingsMode) {
        log(view_, text::kSetupModeError);
        link_.close();
        return;
    }
    bool allAccepted = true;
    // board.pw and board.rs stay zero for a board that is not external. The loop stops at the
    // first command not answered kPinAccepted.
    for (const PinCommand& command : pinCommands(s.ITE_PinMap, external, board.pw, board.rs)) {
        if (sendAndAwaitByte(link_, command, d_.bounds.byteAnswer) != answer::kPinAccepted) {
            allAccepted = false;
            break;
        }
    }
    // Only when every pin was accepted are EXIT and CHECK enabled, the success byte sent and
    // settingsSent_ set. A pin error sends no byte.
    if (allAccepted) {
        log(view_, text::kAllSent);
        view_.setButtonEnabled(button::kExit, true);
        view_.setButtonEnabled(button::kCheck, true);
        ITE_SendWait(link(), cmd::kSuccessSignal);
        settingsSent_ = true;
    } else {
        log(view_, text::kPinError);
    }
    // The link is closed on both paths; each later operation opens it again.
    link_.close();
}

void IteWindowLogic::start(IteMode mode) {
    // The previous worker is joined before shared_ is reset, since it may still be using shared_.
    worker_.join();
    shared_.succeeded = false;
    shared_.blockErase = blockErase_;
    // The mode is stored before the worker starts, so clicks are refused from here on.
    shared_.ITE_Mode.store(mode);
    // The board in use must stay the one shown: no other may be chosen while a worker runs.
    view_.setMotherboardListEnabled(false);
    view_.setButtonEnabled(button::kPinBox, false);
    IteContext context{link_, view_, shared_, d_.bounds, d_.pauses, {}};
    // The context is copied into the lambda and gets the worker's stop token there. Once Execute
    // returns, the list is released on the view thread, not on the worker.
    worker_.start([this, context](std::stop_token stop) mutable {
        context.stop = stop;
        context.link.watch(stop);
        ReadThread_ITE(std::move(context)).Execute();
        view_.continueOnViewThread([this] { releaseMotherboardList(); });
    });
}

void IteWindowLogic::releaseMotherboardList() {
    // A click may already have started the next operation, which keeps the list.
    if (mode() != IteMode::NONE)
        return;
    // The saved index is shown again. The pin box comes back only for a selected board that is not
    // external.
    view_.selectMotherboard(selected_);
    view_.setMotherboardListEnabled(true);
    view_.setButtonEnabled(button::kPinBox, selected_ > 0 && !selectedExternal());
}

// Identify failure returns with the mode still NONE, so nothing needs restoring.
void IteWindowLogic::ITE_CHECK_CON_BitBtnClick() {
    if (mode() != IteMode::NONE)
        return;
    shared_.succeeded = false;
    logBoth(view_, "");
    log(view_, text::kChecking);
    if (!open())
        return;
    log(view_, text::kFound);
    logBoth(view_, "");
    // The adapter prompt is shown only for a board that is not external.
    if (!selectedExternal())
        log(view_, text::kConnectAdapter);
    start(IteMode::Check_connection);
}

// Ends a write refused before its worker: the mode goes to NONE and the five buttons come on.
void IteWindowLogic::endRefused() {
    shared_.ITE_Mode.store(IteMode::NONE);
    for (ButtonId b :
         {button::kCheck, button::kExit, button::kWrite, button::kApply, button::kRead})
        view_.setButtonEnabled(b, true);
}

void IteWindowLogic::ITE_READ_BitBtnClick() {
    if (mode() != IteMode::NONE)
        return;
    // A read refused before its worker is a failed read, whatever the check before it did.
    shared_.succeeded = false;
    // READ itself stays on: the mode is still NONE, so these four are what is kept from clicks
    // during the dialogs.
    const ButtonId four[] = {button::kCheck, button::kExit, button::kWrite, button::kApply};
    for (ButtonId b : four) view_.setButtonEnabled(b, false);
    logBoth(view_, "");
    const auto enableFour = [&] {
        for (ButtonId b : four) view_.setButtonEnabled(b, true);
    };
    if (!open()) {
        enableFour();
        return;
    }
    const auto path = view_.askSaveFile(kSaveDialog);
    if (!path) {
        log(view_, text::kReadCancelled);
        link_.close();
        enableFour();
        return;
    }
    DumpFileOpen dump = DumpFile::create(*path);
    if (!dump.file) {
        log(view_, text::kCreateFailed);
        // The creation error is logged only when the dump file gives one.
        if (!dump.error.empty())
            logBoth(view_, dump.error);
        link_.close();
        enableFour();
        return;
    }
    // The previous worker is joined before the file is moved into shared_, where it may still hold
    // the old one.
    worker_.join();
    shared_.ITE_DumpFile = std::move(dump.file);
    log(view_, text::kCurrentTime, localTimeText());
    log(view_, text::kSaveTo, pathInFull(*path).string());
    log(view_, text::kReadStart);
    // Power goes on, where the external flag asks for it, before the worker starts reading.
    ITE_ExternalPower(link(), shared_.external, true, d_.pauses);
    start(IteMode::INIT_READ_ITE);
}

void IteWindowLogic::ITE_WRITE_BitBtnClick() {
    if (mode() != IteMode::NONE)
        return;
    shared_.succeeded = false;
    for (ButtonId b : {button::kCheck, button::kExit, button::kRead, button::kApply})
        view_.setButtonEnabled(b, false);
    logBoth(view_, "");
    if (!open()) {
        endRefused();
        return;
    }
    // Used only after the link opened: power off, failure byte, close, then back to idle.
    const auto closeRefused = [&] {
        ITE_ExternalPower(link(), shared_.external, false, d_.pauses);
        ITE_SendWait(link(), cmd::kFailureSignal);
        link_.close();
        endRefused();
    };
    const auto path = view_.askOpenFile(kOpenDialog);
    if (!path) {
        log(view_, text::kWriteCancelled);
        return closeRefused();
    }
    worker_.join();
    // For example, 64 KB gives 65536 bytes.
    const std::uint32_t flashBytes = shared_.settings.ITE_FlashKB * 1024u;
    const bool is8580 = shared_.ITE_ChipID == kChip8580;
    // The 8580 path always writes 128 KB: the image is padded to that, never left stale.
    const std::size_t loadSize = is8580 ? std::max(flashBytes, k8580FlashSize) : flashBytes;
    const LoadedImage loaded = loadImage(*path, loadSize);
    if (!loaded.ok()) {
        log(view_, text::kOpenFailed);
        logBoth(view_, loaded.error);
        return closeRefused();
    }
    log(view_, text::kCurrentTime, localTimeText());
    log(view_, text::kDataFile, pathInFull(*path).string());
    // The whole image is filled with 0xFF first, so bytes past a short file are 0xFF rather than
    // left from an earlier write.
    std::fill(shared_.ITE_Image.begin(), shared_.ITE_Image.end(), std::uint8_t{0xFF});
    // used is the smaller of the file and the flash. A 40000-byte file against 64 KB copies 40000
    // bytes and logs "09C40". A 200 KB file copies 65536 bytes and logs "10000".
    const std::uint32_t used =
        static_cast<std::uint32_t>(std::min<std::uintmax_t>(loaded.fileSize, flashBytes));
    std::copy_n(loaded.bytes.begin(), used, shared_.ITE_Image.begin());
    char count[16];
    std::snprintf(count, sizeof count, "%05X", used);
    log(view_, text::kLoaded.ru + std::string(count) + text::kLoadedUnit.ru,
        text::kLoaded.en + std::string(count) + text::kLoadedUnit.en);
    ITE_ExternalPower(link(), shared_.external, true, d_.pauses);
    // The ZIV must answer kDone to the presence command before a worker starts. An 8580 chip takes
    // its own write mode.
    if (ITE_Command(link(), CommandKind::Presence) == answer::kDone) {
        start(is8580 ? IteMode::WRITE_ITE_8580 : IteMode::WRITE_ITE_step_one);
        return;
    }
    // The tag "(Wxxx)" marks the no-answer report as coming from the write's presence check.
    ITE_ReportNoAnswer(view_, "(Wxxx)");
    closeRefused();
}

void IteWindowLogic::ITE_EXIT_BitBtnClick() {
    if (mode() != IteMode::NONE)
        return;
    view_.clearMemo();
    d_.navigator.showWindow(WindowId::Main);
    d_.navigator.hideWindow(WindowId::Ite);
    // The gauge is reset after the window is hidden, so the next opening starts at zero.
    view_.setGaugeProgress(0);
}

}  // namespace ziv::ite
