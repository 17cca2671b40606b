#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QScreen>
#include <QWebEngineDesktopMediaRequest>
#include <QWebEnginePage>

#include "app/capture_sources.h"
#include "app/screen_choice.h"
#include "app/screen_picker.h"
#include "app/screen_rows.h"
#include "log/diagnostics.h"

namespace veriv::app {

namespace {

std::vector<std::string> titles(const QAbstractListModel* model) {
    std::vector<std::string> result;
    for (int row = 0; row < model->rowCount(); ++row) {
        result.push_back(model->data(model->index(row, 0), Qt::DisplayRole).toString().toStdString());
    }
    return result;
}

void pick(const QWebEngineDesktopMediaRequest& request, QWidget* window) {
    auto* picker = new ScreenPicker(window);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    auto* screens = request.screensModel();
    auto* windows = request.windowsModel();
    const auto* screen = window->screen();
    const auto window_screen =
        screen == nullptr ? std::nullopt : engine_screen_row(screen->name().toStdString());
    log::host_line("[App] Screen sharing asks what to show");
    const auto refresh = [picker, screens, windows, window_screen] {
        picker->set_entries(capture_entries(screens->rowCount(), titles(windows), window_screen));
    };
    for (auto* model : {screens, windows}) {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, picker, refresh);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, picker, refresh);
        QObject::connect(model, &QAbstractItemModel::modelReset, picker, refresh);
        QObject::connect(model, &QAbstractItemModel::dataChanged, picker, refresh);
    }
    refresh();
    QObject::connect(picker, &QDialog::finished, picker, [picker, request](int result) {
        const auto source = result == QDialog::Accepted ? picker->chosen() : std::nullopt;
        if (!source) {
            log::host_line("[App] Screen sharing: the player chose nothing to show");
            request.cancel();
            return;
        }
        if (source->kind == CaptureSource::Kind::screen) {
            log::host_line("[App] Screen sharing shows screen " + std::to_string(source->row + 1));
            request.selectScreen(request.screensModel()->index(source->row, 0));
        } else {
            log::host_line("[App] Screen sharing shows a window");
            request.selectWindow(request.windowsModel()->index(source->row, 0));
        }
    });
    picker->open();
}

}  // namespace

void offer_screen_choice(QWebEnginePage* page, QWidget* window) {
    QPointer<QWidget> guarded(window);
    QObject::connect(page, &QWebEnginePage::desktopMediaRequested, page,
                     [guarded](const QWebEngineDesktopMediaRequest& request) {
                         if (guarded == nullptr) {
                             request.cancel();
                             return;
                         }
                         pick(request, guarded);
                     });
}

}  // namespace veriv::app
