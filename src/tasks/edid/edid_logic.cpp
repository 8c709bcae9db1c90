#include "tasks/edid/edid_logic.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace ziv {

using namespace edid;

namespace {

// Closes the link however the action ends.
struct LinkCloser {
    ProgrammerLink& link;
    ~LinkCloser() { link.close(); }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::vector<std::string> dialogNameFilters(std::string_view filter) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = filter.find('|', from);
        parts.emplace_back(filter.substr(from, bar == std::string_view::npos ? bar : bar - from));
        if (bar == std::string_view::npos)
            break;
        from = bar + 1;
    }
    std::vector<std::string> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string pattern = parts[i + 1] == "*.*" ? "*" : parts[i + 1];
        const std::string shown = "(" + pattern + ")";
        const std::string& description = parts[i];
        const bool named =
            description.size() >= shown.size() &&
            description.compare(description.size() - shown.size(), shown.size(), shown) == 0;
        filters.push_back(named ? description : description + " " + shown);
    }
    return filters;
}

class EdidWindowLogic::MemoMessages final : public LinkMessages {
public:
    explicit MemoMessages(EdidWindowView& view) : view_(view) {}
    void addLine(const std::string& line) override { view_.addLine(line); }

private:
    EdidWindowView& view_;
};

EdidWindowLogic::EdidWindowLogic(std::shared_ptr<FtdiDriver> driver, EdidWindowView& view,
                                 WindowNavigator& navigator, Bounds bounds)
    : driver_(std::move(driver)),
      view_(view),
      navigator_(navigator),
      bounds_(bounds),
      memo_(std::make_unique<MemoMessages>(view_)),
      link_(*driver_, kLinkBufferSize) {}

EdidWindowLogic::~EdidWindowLogic() = default;

bool EdidWindowLogic::openLink() {
    return identifyProgrammer(link_, LinkVariant::Edid, *memo_) == IdentifyResult::Ready;
}

void EdidWindowLogic::addDump(const Image& image) {
    view_.addLine("");
    for (const auto& line : hexDump(image)) view_.addLine(line);
}

EdidOutcome EdidWindowLogic::failed(const char* line) {
    view_.addLine(line);
    link_.sendByte(link_settings::kFailureSignal);
    return EdidOutcome::Failed;
}

EdidOutcome EdidWindowLogic::unknownStatus(std::span<const std::uint8_t> status) {
    view_.addLine(edid_text::kUnknownStatus + statusText(status));
    return EdidOutcome::Failed;
}

EdidOutcome EdidWindowLogic::EDID_READClick() {
    view_.clearMemo();
    if (!openLink())
        return EdidOutcome::NotReady;
    LinkCloser closer{link_};
    view_.addLine(edid_text::kReading);
    link_.send(std::array<std::uint8_t, 2>{kEdidCommand, kReadCommand});
    const auto answer = collectUpTo(link_, kReadAnswerSize, bounds_.readAnswer);
    // A ZIV that falls silent mid-answer is treated like an EEPROM that does not answer.
    const auto status = std::span(answer).subspan(std::min(answer.size(), kImageSize));
    const Status kind = answer.size() == kReadAnswerSize
                            ? statusOf(std::string_view(
                                  reinterpret_cast<const char*>(status.data()), status.size()))
                            : Status::Er;
    if (kind == Status::Other)
        return unknownStatus(status);
    if (kind == Status::Er) {
        failed(edid_text::kReadNoResponse);
        view_.addLine("");
        return EdidOutcome::Failed;
    }
    Image image;
    std::copy_n(answer.begin(), kImageSize, image.begin());
    view_.addLine(edid_text::kReadOk);
    addDump(image);
    view_.addLine("");
    link_.sendByte(link_settings::kSuccessSignal);
    // The link is not held while the operator chooses a file.
    link_.close();
    return saveImage(image);
}

EdidOutcome EdidWindowLogic::saveImage(const Image& image) {
    const auto path = view_.askSaveFile(SaveDialog1);
    if (!path) {
        view_.addLine(edid_text::kSaveInterrupted);
        return EdidOutcome::Cancelled;
    }
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (!out) {
        view_.showErrorBox(edid_text::kCreateError);
        view_.addLine("");
        return EdidOutcome::Failed;
    }
    view_.addLine(edid_text::kSaveFile);
    view_.addLine(path->string());
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.close();
    // A full disk must not pass for a saved image.
    if (!out) {
        view_.addLine(edid_text::kFileWriteError);
        return EdidOutcome::Failed;
    }
    return EdidOutcome::Done;
}

bool EdidWindowLogic::loadImage(const std::filesystem::path& path, Image& image) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    image.fill(kPadByte);
    std::fread(image.data(), 1, image.size(), file.get());
    // A folder opens but cannot be read; neither can a file on a failing disk.
    return !std::ferror(file.get());
}

EdidOutcome EdidWindowLogic::EDID_WRITEClick() {
    view_.clearMemo();
    if (!openLink())
        return EdidOutcome::NotReady;
    LinkCloser closer{link_};
    const auto path = view_.askOpenFile(OpenDialog1);
    if (!path) {
        view_.addLine(edid_text::kWriteInterrupted);
        return EdidOutcome::Cancelled;
    }
    Image image;
    if (!loadImage(*path, image)) {
        view_.showErrorBox(edid_text::kOpenError);
        view_.addLine("");
        return EdidOutcome::Failed;
    }
    view_.addLine(edid_text::kWriting);
    link_.send(std::array<std::uint8_t, 2>{kEdidCommand, kWriteCommand});
    if (collectUpTo(link_, kReadyByteSize, bounds_.readyByte).size() != kReadyByteSize)
        return failed(edid_text::kWriteFailed);
    addDump(image);
    view_.addLine("");
    link_.send(image);
    const auto status = collectUpTo(link_, kStatusSize, bounds_.writeStatus);
    if (status.size() != kStatusSize)
        return failed(edid_text::kWriteFailed);
    switch (statusOf(std::string_view(reinterpret_cast<const char*>(status.data()), kStatusSize))) {
        case Status::Ok:
            view_.addLine(edid_text::kWriteOk);
            link_.sendByte(link_settings::kSuccessSignal);
            return EdidOutcome::Done;
        case Status::Er:
            return failed(edid_text::kWriteFailed);
        case Status::Other:
            break;
    }
    return unknownStatus(status);
}

void EdidWindowLogic::EXIT_EDIDClick() {
    view_.clearMemo();
    navigator_.showWindow(WindowId::Main);
    navigator_.hideWindow(WindowId::Edid);
}

}  // namespace ziv
