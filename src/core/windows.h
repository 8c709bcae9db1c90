#pragma once
// The program's windows: their ids, captions and the navigator that shows and hides them.

#include <array>
#include <string_view>

namespace ziv {

// In creation order; the first is the application's main window.
enum class WindowId {
    Main,
    Edid,
    Kb90,
    KeyboardTest,
    Testing,
    Mec16,
    Ite,
    Npce,
    Update,
    NuvotonJtag
};

inline constexpr std::array<WindowId, 10> kWindowCreationOrder = {
    WindowId::Main,  WindowId::Edid, WindowId::Kb90, WindowId::KeyboardTest, WindowId::Testing,
    WindowId::Mec16, WindowId::Ite,  WindowId::Npce, WindowId::Update,       WindowId::NuvotonJtag,
};

namespace window_caption {
inline constexpr char kApplicationTitle[] = "Tarvelund_ZIV";
inline constexpr char kMain[] = "Tarvelund_ZIV  VER 4.D   15/06/2019   for PCB2 only";
inline constexpr char kEdid[] = "EEPROM LCD read/write 01/07/2017";
inline constexpr char kKeyboard[] = "Keyboard_testing 01_07_2017";
inline constexpr char kTesting[] = "Test vcom port and device";
inline constexpr char kUpdate[] = "Update FW for PCB2 and PCB3";
inline constexpr char kKb90[] = "KB9010/9012/9016/9022  and ZENTAB 01/07/2017";
inline constexpr char kNpce[] = "NPCE288N/388N external board ZENTAB 01_07_2017";
inline constexpr char kIte[] = "ITE 15_06_2019";
inline constexpr char kMec16[] = "Read and Write MEC   19_03_17";
inline constexpr char kNuvotonJtag[] = "NUVOTON JTAG 1_07_2017";
}  // namespace window_caption

// Class name of each window, as the operator's support staff know them.
std::string_view windowClassName(WindowId id);

// Shows and hides whole windows. Calls may come from a worker thread; a view that needs
// them on its user-interface thread carries them there in order.
class WindowNavigator {
public:
    virtual ~WindowNavigator() = default;
    virtual void showWindow(WindowId id) = 0;
    virtual void hideWindow(WindowId id) = 0;
};

}  // namespace ziv
