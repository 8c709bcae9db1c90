#pragma once
// The coloured progress gauge the task windows share: a bar whose colour each window sets.

#include <QProgressBar>

#include "core/colour.h"
#include "core/windows.h"

namespace ziv::gui {

class ColourGauge final : public QProgressBar {
public:
    explicit ColourGauge(QWidget* parent = nullptr);
    void setColour(Rgb colour);
    Rgb colour() const { return colour_; }
    // Progress beyond the maximum is shown full rather than rejected.
    void setMaximum64(std::int64_t max);
    void setProgress64(std::int64_t progress);

private:
    Rgb colour_ = colour::kBlue;
};

}  // namespace ziv::gui
