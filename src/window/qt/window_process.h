// The window process: `pricelet-window`, which links the web engine so that the
// program does not. It is a child of the program's (its memory counts with the
// program's), reached over a socket pair it inherits, and it ends when the
// program does.
#pragma once

#include <QProcess>
#include <QString>
#include <memory>

#include "window/qt/window_channel.h"
#include "window/qt/window_link.h"

namespace pricelet {

class WindowProcess final : public WindowLink {
    Q_OBJECT
  public:
    // `program` is the window program's path; `platform` the Qt platform its
    // window is shown on (the program's own).
    WindowProcess(QString program, QString platform, QObject* parent = nullptr);
    ~WindowProcess() override;

    bool Start() override;
    void Stop() override;
    bool Running() const override { return channel != nullptr; }
    void Send(const QJsonObject& message) override;

  private:
    void OnChannelClosed();

    QString program;
    QString platform;
    std::unique_ptr<QProcess> process;
    WindowChannel* channel = nullptr;
    bool stopping = false;
};

// The window program that belongs to the program at `programPath`, where
// WindowProgramPlaces looks; empty when none is a file only root or `uid` may
// change.
QString FindWindowProgram(const QString& programPath, unsigned uid);

}  // namespace pricelet
