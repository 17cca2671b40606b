// Keeps the overlay window above the windows that appear after it, for as long as it lives.
#pragma once

class QWidget;

namespace veriv::overlay {

// Called once, when the window has been made.
void keep_above(QWidget* window);

}  // namespace veriv::overlay
