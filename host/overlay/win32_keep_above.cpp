// On Windows the overlay is a topmost window: every window that is not topmost stays below it, a game's
// borderless fullscreen window too, and each show raises it among the topmost ones. Nothing to follow.
#include "overlay/keep_above.h"

namespace veriv::overlay {

void keep_above(QWidget*) {}

}  // namespace veriv::overlay
