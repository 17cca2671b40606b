#pragma once

class QWidget;
class QWebEnginePage;

namespace veriv::app {

// Lets the page's documents take the window full screen (the shared screen's "Полноэкранный режим"): the
// engine's request fills the screen with the window, and the window comes back as it was when the document
// leaves full screen, on Escape, when the window is hidden, and when the document goes. Lives with the
// window.
void allow_full_screen(QWidget* window, QWebEnginePage* page);

}  // namespace veriv::app
