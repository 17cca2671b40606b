// The benchmark's floor: the smallest Qt WebEngine program that shows the same embedded client page through
// the same scheme, with none of the host (no bridge, tray, single instance, commands or modules). It composes
// its window the way the host does (the same scene graph choice), so the floor is the floor of that path.
#include <cstdlib>

#include <QApplication>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/chromium_flags.h"
#include "app/document_scheme_handler.h"
#include "app/embedded_document.h"
#include "app/qt_scene_graph.h"
#include "app/scheme.h"

int main(int argc, char** argv) {
    const auto flags = veriv::app::chromium_flags(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    veriv::app::register_app_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    veriv::app::choose_scene_graph();

    QWebEngineProfile profile(QStringLiteral("reference"));
    profile.installUrlSchemeHandler(
        veriv::app::kScheme.toLatin1(),
        new veriv::app::DocumentSchemeHandler(veriv::generated::client_documents(), &profile));
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    view.resize(900, 650);
    page->load(veriv::app::app_document_url("index.html"));
    view.show();
    return QApplication::exec();
}
