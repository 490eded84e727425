#include "app/qt/guarded_application.h"

#include <QThread>

#include "app/guarded_call.h"

namespace pricelet {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    // Qt delivers events of its helper threads here as well; the guard belongs to
    // the user-interface thread alone.
    if (QThread::currentThread() != thread()) {
        return QApplication::notify(receiver, event);
    }
    return RunGuarded([&] { return QApplication::notify(receiver, event); },
                      [this](const std::string& failure) {
                          if (failureHandler) {
                              failureHandler(failure);
                          }
                          return false;
                      });
}

}  // namespace pricelet
