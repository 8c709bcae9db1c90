#pragma once
// The message memo every window shares: whole lines appended in order, empty lines kept
// (a plain text edit would swallow an empty first line).

#include <QPlainTextEdit>
#include <string>

namespace ziv::gui {

class Memo final : public QPlainTextEdit {
public:
    explicit Memo(QWidget* parent = nullptr);
    void addLine(const std::string& line);
    void clearLines();
    int lineCount() const { return lines_; }

private:
    int lines_ = 0;
};

}  // namespace ziv::gui
