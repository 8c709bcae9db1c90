#pragma once
// The ITE window as its logic and worker see it: the kit's memo, gauge, buttons and dialogs,
// plus the two logs (Russian and English) and the motherboard list. Every message goes to
// both logs; the kit's plain lines (the link's) go to both as they are.

#include <string>
#include <vector>

#include "core/colour.h"
#include "core/task_view.h"

namespace ziv::ite {

namespace button {
inline constexpr ButtonId kApply = "ITE_SETUP_BitBtn";
inline constexpr ButtonId kCheck = "ITE_CHECK_CON_BitBtn";
inline constexpr ButtonId kRead = "ITE_READ_BitBtn";
inline constexpr ButtonId kWrite = "ITE_WRITE_BitBtn";
inline constexpr ButtonId kExit = "ITE_EXIT_BitBtn";
inline constexpr ButtonId kPinBox = "ITE_CheckBox";
}  // namespace button

namespace colours {
inline constexpr Rgb kSkyBlue{166, 202, 240};
inline constexpr Rgb kFuchsia{255, 0, 255};
}  // namespace colours

// One message in both languages.
struct Msg {
    const char* ru;
    const char* en;
};

class IteFormView : public virtual TaskView {
public:
    virtual void addRussianLine(const std::string& line) = 0;
    virtual void addEnglishLine(const std::string& line) = 0;
    // The identity line has a form of its own in each log.
    void identityLine(const std::string& identity) override {
        addRussianLine("Версия FW программатора -> " + identity);
        addEnglishLine("Programmer FW version -> " + identity);
    }
    // ITE_ComboBox_MB_SWITCH: its items, the selected index, whether the operator may use
    // it, its background and text colour.
    virtual void setMotherboardItems(const std::vector<std::string>&) {}
    virtual void selectMotherboard(int) {}
    virtual void setMotherboardListEnabled(bool) {}
    virtual void setMotherboardColours(Rgb /*background*/, Rgb /*text*/) {}
    virtual void focusApply() {}
};

inline void log(IteFormView& view, const std::string& ru, const std::string& en) {
    view.addRussianLine(ru);
    view.addEnglishLine(en);
}
// The message, each form followed by the same `tail` (a number, a code, a path).
inline void log(IteFormView& view, const Msg& m, const std::string& tail = "") {
    log(view, m.ru + tail, m.en + tail);
}
inline void logBoth(IteFormView& view, const std::string& line) {
    log(view, line, line);
}

}  // namespace ziv::ite
