#include "gui/gauge.h"

#include <algorithm>

#include "core/colour.h"

namespace ziv::gui {

ColourGauge::ColourGauge(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(true);
    setRange(0, 100);
    setValue(0);
    setColour(colour::kBlue);
}

void ColourGauge::setColour(Rgb c) {
    colour_ = c;
    setStyleSheet(QString("QProgressBar { border: 1px solid gray; background: white; "
                          "text-align: center; } "
                          "QProgressBar::chunk { background-color: rgb(%1, %2, %3); }")
                      .arg(c.r)
                      .arg(c.g)
                      .arg(c.b));
}

void ColourGauge::setMaximum64(std::int64_t max) {
    setMaximum(static_cast<int>(std::clamp<std::int64_t>(max, 0, INT32_MAX)));
}

void ColourGauge::setProgress64(std::int64_t progress) {
    setValue(static_cast<int>(std::clamp<std::int64_t>(progress, 0, maximum())));
    // QProgressBar repaints only for a change of a whole percent or a chunk; the steps of a
    // pass are smaller, and the last one before a failure would never be shown.
    update();
}

}  // namespace ziv::gui
