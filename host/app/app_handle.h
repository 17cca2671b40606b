#pragma once

#include <functional>
#include <mutex>

#include <QMetaObject>
#include <QObject>

namespace veriv::app {

// APP_HANDLE: the slot through which any thread reaches the running application. Work posted through it
// runs on the UI thread in the order it was posted; once cleared (the application ends) posts are dropped.
class AppHandle {
  public:
    void store(QObject* application) {
        std::lock_guard lock(mutex_);
        application_ = application;
    }
    void clear() { store(nullptr); }

    // Answers false when the work was dropped.
    bool post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (application_ == nullptr) {
            return false;
        }
        QMetaObject::invokeMethod(application_, std::move(work), Qt::QueuedConnection);
        return true;
    }

  private:
    std::mutex mutex_;
    QObject* application_ = nullptr;
};

}  // namespace veriv::app
