#include "app/scene_graph.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace veriv::app {

bool is_software_renderer(std::string_view gl_renderer) {
    // Mesa's rasterizers, Google's SwiftShader, and Windows' renderers without a display driver.
    static constexpr std::array<std::string_view, 7> kSoftware{
        "llvmpipe",    "softpipe",           "swrast", "software rasterizer", "swiftshader",
        "gdi generic", "basic render driver"};
    std::string name(gl_renderer);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.empty() || std::any_of(kSoftware.begin(), kSoftware.end(), [&](std::string_view software) {
               return name.find(software) != std::string::npos;
           });
}

}  // namespace veriv::app
