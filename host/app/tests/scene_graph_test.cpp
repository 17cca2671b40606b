/*
 * Runs is_software_renderer over OpenGL renderer names and checks which ones are taken for
 * software rasterizers.
 */
#include "app/scene_graph.h"

#include <vector>

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

struct RendererCase {
    const char* gl_renderer;
    bool software;
};

// Finding "LLVM" in a name is not enough: the Radeon and SVGA3D rows contain it and must answer
// false, while "llvmpipe (LLVM 15.0.6, 256 bits)" must answer true.
TEST(SceneGraph, TellsSoftwareRasterizersFromGraphicsDriversByTheRendererName) {
    const std::vector<RendererCase> cases{
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"Microsoft Basic Render Driver", true},
        {"", true},  // no OpenGL at all
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gl_renderer);
        EXPECT_EQ(is_software_renderer(c.gl_renderer), c.software);
    }
}

}  // namespace
}  // namespace veriv::app
