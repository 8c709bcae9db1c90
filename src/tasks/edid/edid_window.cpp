#include "tasks/edid/edid_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>

#include "gui/ui_queue.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {

constexpr int kWidth = 739;
constexpr int kHeight = 595;
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 36;
constexpr int kMargin = 16;
constexpr int kFontPixels = 13;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::filesystem::path> runFileDialog(QWidget* parent, const FileDialogSpec& spec,
                                                   QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, qs(spec.title));
    dialog.setObjectName(mode == QFileDialog::AcceptSave ? "SaveDialog1" : "OpenDialog1");
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& f : dialogNameFilters(spec.filter)) filters << QString::fromStdString(f);
    dialog.setNameFilters(filters);
    if (!spec.defaultExtension.empty())
        dialog.setDefaultSuffix(qs(spec.defaultExtension.substr(1)));  // without the dot
    if (!spec.defaultName.empty())
        dialog.selectFile(qs(spec.defaultName));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.promptOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace

TEDID_form::TEDID_form(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator)
    : QWidget(nullptr, kMinimiseOnlyWindow) {
    setObjectName("TEDID_form");
    setWindowTitle(window_caption::kEdid);
    setFont(courierFont(kFontPixels));

    EDID_READ = new QPushButton("EDID_READ", this);
    EDID_READ->setObjectName("EDID_READ");
    EDID_READ->setStyleSheet("color: rgb(0, 128, 0); font-weight: bold;");
    EXIT_EDID = new QPushButton("EXIT", this);
    EXIT_EDID->setObjectName("EXIT_EDID");
    EDID_WRITE = new QPushButton("EDID_WRITE", this);
    EDID_WRITE->setObjectName("EDID_WRITE");
    EDID_WRITE->setStyleSheet("color: rgb(255, 0, 0); font-weight: bold;");
    EDID_Memo = new Memo(this);
    EDID_Memo->setObjectName("EDID_Memo");

    const int row = kMargin;
    const int gap = (kWidth - 2 * kMargin - 3 * kButtonWidth) / 2;
    EDID_READ->setGeometry(kMargin, row, kButtonWidth, kButtonHeight);
    EXIT_EDID->setGeometry(kMargin + kButtonWidth + gap, row, kButtonWidth, kButtonHeight);
    EDID_WRITE->setGeometry(kWidth - kMargin - kButtonWidth, row, kButtonWidth, kButtonHeight);
    const int memoTop = row + kButtonHeight + kMargin;
    EDID_Memo->setGeometry(kMargin, memoTop, kWidth - 2 * kMargin, kHeight - memoTop - kMargin);
    setFixedSize(kWidth, kHeight);

    logic_ = std::make_unique<EdidWindowLogic>(std::move(driver), *this, navigator);
    connect(EDID_READ, &QPushButton::clicked, this, [this] { logic_->EDID_READClick(); });
    connect(EDID_WRITE, &QPushButton::clicked, this, [this] { logic_->EDID_WRITEClick(); });
    connect(EXIT_EDID, &QPushButton::clicked, this, [this] { logic_->EXIT_EDIDClick(); });
}

TEDID_form::~TEDID_form() {
    logic_.reset();
}

void TEDID_form::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TEDID_form::addLine(const std::string& line) {
    onUiThread(this, [this, line] { EDID_Memo->addLine(line); });
}

void TEDID_form::clearMemo() {
    onUiThread(this, [this] { EDID_Memo->clearLines(); });
}

std::optional<std::filesystem::path> TEDID_form::askSaveFile(const FileDialogSpec& dialog) {
    return runFileDialog(this, dialog, QFileDialog::AcceptSave);
}

std::optional<std::filesystem::path> TEDID_form::askOpenFile(const FileDialogSpec& dialog) {
    return runFileDialog(this, dialog, QFileDialog::AcceptOpen);
}

void TEDID_form::showErrorBox(const std::string& text) {
    onUiThread(this, [this, text] {
        QMessageBox::critical(this, window_caption::kApplicationTitle,
                              QString::fromStdString(text));
    });
}

}  // namespace ziv::gui
