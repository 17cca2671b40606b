#pragma once

#include <string_view>

namespace veriv::app {

// True when the OpenGL renderer (GL_RENDERER) is a software rasterizer, or when there is no OpenGL at all.
// Composing the window through such a renderer costs several times the CPU of Qt's software scene graph,
// which redraws only what changed, and it keeps the rasterizer's buffers and threads in memory.
bool is_software_renderer(std::string_view gl_renderer);

// The line the host writes when it composes the window in software for that reason.
inline constexpr std::string_view kSoftwareSceneGraphNote =
    "[Platform] OpenGL renders in software here: composing the window with Qt's software scene graph";

}  // namespace veriv::app
