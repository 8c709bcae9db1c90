#include "core/program_folder.h"

#include <system_error>

namespace ziv {

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::filesystem::path firmwareFolder(bool simulatedZiv) {
    const auto programs = programFolder();
#ifdef ZIV_DEMO_FIRMWARE_FROM_PROGRAMS
    if (simulatedZiv) {
        // In the build tree the demo images sit beside the programs and this folder is absent.
        std::error_code ec;
        const auto demo = programs / ZIV_DEMO_FIRMWARE_FROM_PROGRAMS;
        if (std::filesystem::is_directory(demo, ec))
            return demo.lexically_normal();
    }
#else
    (void)simulatedZiv;
#endif
    return programs;
}

}  // namespace ziv
