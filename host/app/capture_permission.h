#pragma once

class QWebEnginePage;

namespace veriv::app {

// Answers the page's permission requests: microphone and screen capture are granted to the application's own
// documents, everything else is refused. Qt 6.8 replaced the engine's permission calls
// (qt6_4_capture_permission.cpp, qt6_8_capture_permission.cpp; CMake picks one).
void answer_permission_requests(QWebEnginePage* page);

}  // namespace veriv::app
