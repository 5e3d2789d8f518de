#include "widgets/ScreenCentre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kavro::widgets {

void centreOnScreen(QWidget* window) {
    const QScreen* display = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!display) return;
    window->move(display->availableGeometry().center() - window->rect().center());
}

}  // namespace kavro::widgets
