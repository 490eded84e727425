#include "window/qt/web_engine_share_context.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>

// Qt's own setter of the global share context, which Qt WebEngine itself uses:
// exported by Qt GUI, declared in no public header.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace pricelet {

namespace {

// Qt's post routines take no argument; the one context of the process lives
// here, from before the application object until after the web engine's own
// end (a routine added earlier runs later).
QOpenGLContext* shareContext = nullptr;

void DeleteShareContext() {
    qt_gl_set_global_share_context(nullptr);
    delete shareContext;
    shareContext = nullptr;
}

}  // namespace

void ReserveWebEngineShareContext() {
    if (shareContext != nullptr) {
        return;
    }
    shareContext = new QOpenGLContext;
    qt_gl_set_global_share_context(shareContext);
    qAddPostRoutine(DeleteShareContext);
}

void CreateWebEngineShareContext() {
    if (shareContext == nullptr || shareContext->isValid()) {
        return;
    }
    shareContext->setScreen(QGuiApplication::primaryScreen());
    // Without OpenGL the web engine draws in software, as it would have with a
    // context Qt failed to make.
    shareContext->create();
}

}  // namespace pricelet
