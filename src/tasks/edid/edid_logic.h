#pragma once
// The EDID EEPROM window's logic: read the panel's EEPROM into a file, write it from one.
// Both run on the user-interface thread; every wait on the ZIV is bounded.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/windows.h"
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

// A file dialog as the window describes it; the filter is "description|pattern|…".
struct FileDialogSpec {
    std::string_view title;
    std::string_view filter;
    std::string_view defaultExtension;  // empty: none
    std::string_view defaultName;       // empty: none
    bool promptOverwrite;
};

inline constexpr FileDialogSpec SaveDialog1{
    "Укажите имя файла для сохранения.", "BIN файлы EEPROM (*.bin)|*.bin", ".bin", "Noname", true};
inline constexpr FileDialogSpec OpenDialog1{
    "Укажите файл за заливки.", "BIN файлы EEPROM (*.bin)|*.bin|Другие|*.*", "", "", false};

// The filter as "description (patterns)" entries. "*.*" becomes "*": the other files are
// meant, and many here have no extension.
std::vector<std::string> dialogNameFilters(std::string_view filter);

class EdidWindowView {
public:
    virtual ~EdidWindowView() = default;
    virtual void addLine(const std::string& line) = 0;  // EDID_Memo
    virtual void clearMemo() = 0;
    // The chosen path, or nothing when the operator cancelled.
    virtual std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec& dialog) = 0;
    virtual std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec& dialog) = 0;
    virtual void showErrorBox(const std::string& text) = 0;
};

enum class EdidOutcome { Done, NotReady, Failed, Cancelled };

class EdidWindowLogic {
public:
    EdidWindowLogic(std::shared_ptr<FtdiDriver> driver, EdidWindowView& view,
                    WindowNavigator& navigator, edid::Bounds bounds = edid::kBounds);
    ~EdidWindowLogic();

    EdidOutcome EDID_READClick();
    EdidOutcome EDID_WRITEClick();
    void EXIT_EDIDClick();

private:
    class MemoMessages;
    bool openLink();
    EdidOutcome saveImage(const edid::Image& image);
    bool loadImage(const std::filesystem::path& path, edid::Image& image);
    EdidOutcome failed(const char* line);
    EdidOutcome unknownStatus(std::span<const std::uint8_t> status);
    void addDump(const edid::Image& image);

    std::shared_ptr<FtdiDriver> driver_;
    EdidWindowView& view_;
    WindowNavigator& navigator_;
    edid::Bounds bounds_;
    // Lives with the window: the open link reports a lost device to it.
    std::unique_ptr<MemoMessages> memo_;
    ProgrammerLink link_;
};

}  // namespace ziv
