#include "platform/ui/GeneralError.h"

#include <QString>
#include <cstdio>
#include <exception>

#include "platform/ui/Ui.h"

namespace kavro::ui {

void logError(const QString& text) {
    QString line = text;
    line.replace(u'\n', QStringLiteral(" / "));
    std::fprintf(stderr, "kavro-panel: HATA: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

bool runHandler(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        // Every error of the program carries its text in UTF-8, and none
        // carries a password.
        const QString text = QString::fromUtf8(e.what());
        logError(text);
        services().showMessage(text);
    }
    return false;
}

}  // namespace kavro::ui
