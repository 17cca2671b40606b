#pragma once

namespace veriv::app {

// Chooses Qt's software scene graph for the web views when OpenGL is only a software rasterizer (a virtual
// display, a machine without a graphics driver), unless QT_QUICK_BACKEND already names one. Call after the
// application object exists and before the first web view.
void choose_scene_graph();

}  // namespace veriv::app
