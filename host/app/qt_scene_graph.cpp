#include "app/qt_scene_graph.h"

#include <string>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include "app/scene_graph.h"
#include "log/diagnostics.h"

namespace veriv::app {

namespace {

// GL_RENDERER of the context Qt shares with the web engine (made at start-up for AA_ShareOpenGLContexts);
// empty when there is no OpenGL.
std::string gl_renderer() {
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (context == nullptr) {
        return {};
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!context->makeCurrent(&surface)) {
        return {};
    }
    const auto* name = context->functions()->glGetString(GL_RENDERER);
    std::string renderer = name == nullptr ? "" : reinterpret_cast<const char*>(name);
    context->doneCurrent();
    return renderer;
}

}  // namespace

void choose_scene_graph() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || !is_software_renderer(gl_renderer())) {
        return;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    log::host_line(kSoftwareSceneGraphNote);
}

}  // namespace veriv::app
