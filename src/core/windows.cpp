/*
 * Maps each window id to its class name with a switch that covers every enumerator.
 */
#include "core/windows.h"

namespace ziv {

std::string_view windowClassName(WindowId id) {
    switch (id) {
        case WindowId::Main:
            return "TForm1";
        case WindowId::Edid:
            return "TEDID_form";
        case WindowId::Kb90:
            return "TKB901X_forms";
        case WindowId::KeyboardTest:
            return "TKeyboard_testing";
        case WindowId::Testing:
            return "TTESTING";
        case WindowId::Mec16:
            return "TMEC16_Form";
        case WindowId::Ite:
            return "TITE_FORM";
        case WindowId::Npce:
            return "TNPCE_FORM";
        case WindowId::Update:
            return "TUPDATE_FORM";
        case WindowId::NuvotonJtag:
            return "TForm_NUVOTON_JTAG";
    }
    // Reached only for a value outside the enumeration, which gets an empty name.
    return "";
}

}  // namespace ziv
