/*
 * Base for the task windows. It turns view calls, which may come from worker threads, into steps
 * on the user-interface thread, sends the close box through the window's EXIT button, and runs
 * file dialogs and message boxes modally. The memo, gauge and EXIT button are optional pointers;
 * each forwarded step checks its target when it runs, so a window without one ignores that call.
 * Buttons are found by object name, so a ButtonId must equal a child button's name.
 */
#include "gui/task_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QSplitter>
#include <QTreeView>

#include "core/windows.h"
#include "gui/ui_queue.h"

namespace ziv::gui {

namespace {
// The length is passed explicitly, so a view that is not null-terminated converts correctly.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The toolkit's own dialog (where the desktop offers none) opens too narrow for its Size and
// Date columns: wider, with the name taking what the other columns leave.
void showWholeColumns(QFileDialog& dialog) {
    // The places list on the left gets 150 pixels and the file list the remaining 710.
    constexpr int kWidth = 860;
    constexpr int kHeight = 480;
    constexpr int kPlacesWidth = 150;
    dialog.resize(kWidth, kHeight);
    // Either child may be missing; its step is then skipped and only the size applies.
    if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (auto* split = dialog.findChild<QSplitter*>("splitter"))
        split->setSizes({kPlacesWidth, kWidth - kPlacesWidth});
}
}  // namespace

TaskWindow::TaskWindow(const char* objectName, const char* caption, Qt::WindowFlags flags)
    : QWidget(nullptr) {
    setObjectName(objectName);
    setWindowTitle(caption);
    askForExactly(this, flags);
}

// Without an EXIT button the close goes ahead as usual. With one, the close is always refused, and
// EXIT is clicked only when it is enabled and exitIdle_, if set, returns true; a close during an
// operation therefore does nothing.
void TaskWindow::closeEvent(QCloseEvent* event) {
    if (!exit_) {
        QWidget::closeEvent(event);
        return;
    }
    // EXIT hides the window itself when it leaves; a refused close leaves everything be.
    event->ignore();
    if (exit_->isEnabled() && (!exitIdle_ || exitIdle_()))
        exit_->click();
}

// The line is captured by value because the step may run after the caller's string is gone.
void TaskWindow::addLine(const std::string& line) {
    onUiThread(this, [this, line] {
        if (memo_)
            memo_->addLine(line);
    });
}

void TaskWindow::clearMemo() {
    onUiThread(this, [this] {
        if (memo_)
            memo_->clearLines();
    });
}

void TaskWindow::setGaugeMax(std::int64_t max) {
    onUiThread(this, [this, max] {
        if (gauge_)
            gauge_->setMaximum64(max);
    });
}

void TaskWindow::setGaugeProgress(std::int64_t progress) {
    onUiThread(this, [this, progress] {
        if (gauge_)
            gauge_->setProgress64(progress);
    });
}

void TaskWindow::setGaugeColour(Rgb colour) {
    onUiThread(this, [this, colour] {
        if (gauge_)
            gauge_->setColour(colour);
    });
}

void TaskWindow::setButtonEnabled(ButtonId button, bool enabled) {
    // The name is converted before queuing; if no child button has that name, the call has no
    // effect.
    onUiThread(this, [this, name = qs(button), enabled] {
        if (auto* b = findChild<QAbstractButton*>(name))
            b->setEnabled(enabled);
    });
}

// Save accepts any name, open only an existing file. Returns nullopt when the dialog is cancelled
// or nothing is selected, otherwise the first selected path. The default extension is expected to
// begin with a dot: ".bin" becomes the suffix "bin".
std::optional<std::filesystem::path> TaskWindow::runFileDialog(const FileDialogSpec& spec,
                                                               bool save) {
    QFileDialog dialog(this, qs(spec.title));
    dialog.setObjectName(qs(spec.name));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& f : dialogNameFilters(spec.filter)) filters << QString::fromStdString(f);
    dialog.setNameFilters(filters);
    if (!spec.defaultExtension.empty())
        dialog.setDefaultSuffix(qs(spec.defaultExtension.substr(1)));  // without the dot
    if (!spec.defaultName.empty())
        dialog.selectFile(qs(spec.defaultName));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.promptOverwrite);
    showWholeColumns(dialog);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<std::filesystem::path> TaskWindow::askSaveFile(const FileDialogSpec& dialog) {
    return runFileDialog(dialog, true);
}

std::optional<std::filesystem::path> TaskWindow::askOpenFile(const FileDialogSpec& dialog) {
    return runFileDialog(dialog, false);
}

// The box is parented to this window but carries the application title rather than the window's
// caption.
void TaskWindow::showBox(bool error, const std::string& text) {
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    window_caption::kApplicationTitle, QString::fromStdString(text),
                    QMessageBox::Ok, this);
    widenForTitle(box);
    runModal(box);
}

// Goes through onUiThread like the other view calls, so a worker can ask for a box.
void TaskWindow::showErrorBox(const std::string& text) {
    onUiThread(this, [this, text] { showBox(true, text); });
}

void TaskWindow::showInformationBox(const std::string& text) {
    onUiThread(this, [this, text] { showBox(false, text); });
}

void TaskWindow::continueOnViewThread(std::function<void()> step) {
    // Queued even from the user-interface thread, so it runs after every earlier call.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

// The selector is the button's own class name, and the sheet replaces any the button had. For
// example, a QPushButton in red and bold gets "QPushButton:enabled { color: rgb(255, 0, 0); }
// QPushButton { font-weight: bold; }".
void setButtonTextColour(QAbstractButton* button, Rgb colour, bool bold) {
    // The colour under :enabled only: a disabled button then takes the palette's grey.
    QString style = QString("%1:enabled { color: rgb(%2, %3, %4); }")
                        .arg(button->metaObject()->className())
                        .arg(colour.r)
                        .arg(colour.g)
                        .arg(colour.b);
    if (bold)
        style += QString(" %1 { font-weight: bold; }").arg(button->metaObject()->className());
    button->setStyleSheet(style);
}

}  // namespace ziv::gui
