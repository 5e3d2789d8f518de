#include "platform/ui/Ui.h"

namespace kavro::ui {
namespace {

class SilentUi final : public UiServices {
public:
    void showMessage(const QString&) override {}
    Answer confirm(const QString&, Icon) override { return Answer::Yes; }
    QString chooseFileToOpen(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFileToSave(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> askPassword(const QString&) override { return std::nullopt; }
    void setCursor(Cursor) override {}
};

SilentUi silent;
UiServices* current = &silent;

}  // namespace

UiServices& services() {
    return *current;
}

void install(UiServices* ui) {
    current = ui ? ui : &silent;
}

}  // namespace kavro::ui
