// ScreenCentre: places a top-level window in the middle of the available
// area of the screen it is on (the primary screen before it has one).
#pragma once

class QWidget;

namespace kavro::widgets {

void centreOnScreen(QWidget* window);

}  // namespace kavro::widgets
