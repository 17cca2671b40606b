#pragma once

#include <optional>
#include <vector>

#include <QDialog>

#include "app/capture_sources.h"

class QListWidget;
class QPushButton;

namespace veriv::app {

// The small native picker of what screen sharing shows: one list of screens and windows, the first entry
// chosen at the start, "Показать" (or Enter, or a double click) takes the chosen one, "Отмена" (or Escape, or
// closing it) shares nothing. The list follows the engine's while the picker is open.
class ScreenPicker : public QDialog {
    Q_OBJECT

  public:
    explicit ScreenPicker(QWidget* parent);

    // Shows `entries`, keeping the chosen entry where it is still listed.
    void set_entries(std::vector<CaptureSource> entries);
    // The entry chosen when the picker was accepted.
    std::optional<CaptureSource> chosen() const;

  private:
    QListWidget* list_;
    QPushButton* share_;
    std::vector<CaptureSource> entries_;
};

}  // namespace veriv::app
