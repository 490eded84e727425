#include "app/qt/guarded_application.h"

#include <QThread>
#include <exception>

#include "app/failure_guard.h"

namespace pricelet {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    // Qt delivers events of its helper threads here as well; the guard belongs to
    // the user-interface thread alone.
    if (QThread::currentThread() != thread()) {
        return QApplication::notify(receiver, event);
    }
    try {
        FailureGuard guard;
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::string text = FailureText(std::current_exception());
        if (failureHandler) {
            failureHandler(text);
        }
        return false;
    }
}

}  // namespace pricelet
