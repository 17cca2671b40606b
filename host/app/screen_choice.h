#pragma once

class QWebEnginePage;
class QWidget;

namespace veriv::app {

// Lets the player choose which screen or window a capture request of `page` shares, in a small picker over
// `window` (the page's window, whose screen is offered first). Cancelling shares nothing: the document's
// request is refused as when the player declines. Builds before Qt 6.8 do not ask and share the first screen
// (qt6_4_screen_choice.cpp, qt6_8_screen_choice.cpp; CMake picks one).
void offer_screen_choice(QWebEnginePage* page, QWidget* window);

}  // namespace veriv::app
