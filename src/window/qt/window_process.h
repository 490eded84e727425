// The window process: `pricelet-window`, which links the web engine so that the
// program does not. It is a child of the program's (its memory counts with the
// program's), reached over a socket pair it inherits, and it ends when the
// program does, whatever state it is in: asked to quit, and killed when it has
// not after a grace, stopped or not.
//
// The window program is the one this program was started with: its file is
// opened once at the start, after its trust check, and each window process is
// run from that open file. A package upgrade that replaces the file on disk
// leaves a running program with the window program of its own build.
#pragma once

#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

#include "window/qt/window_channel.h"
#include "window/qt/window_link.h"

namespace pricelet {

// The window program, opened: its descriptor (close-on-exec) and where it was
// found. Not valid when none was trusted.
class HeldProgram {
  public:
    HeldProgram() = default;
    HeldProgram(int descriptor, QString path) : descriptor(descriptor), path(std::move(path)) {}
    HeldProgram(HeldProgram&& other) noexcept;
    HeldProgram& operator=(HeldProgram&& other) noexcept;
    ~HeldProgram();

    bool Valid() const { return descriptor >= 0; }
    int Descriptor() const { return descriptor; }
    const QString& Path() const { return path; }

  private:
    int descriptor = -1;
    QString path;
};

// Opens the window program that belongs to the program at `programPath`, where
// WindowProgramPlaces looks: the first that is a file only root or `uid` may
// change, checked after it was opened (the file held is the file checked).
HeldProgram OpenWindowProgram(const QString& programPath, unsigned uid);

class WindowProcess final : public WindowLink {
    Q_OBJECT
  public:
    // `platform` is the Qt platform the window is shown on (the program's own).
    WindowProcess(HeldProgram program, QString platform, QObject* parent = nullptr);
    // Ends every window process still there, within kEndWaitMs and a kill.
    ~WindowProcess() override;

    bool Start() override;
    void Stop() override;
    bool Running() const override { return channel != nullptr; }
    void Send(const window_protocol::ToWindow& message) override;
    // The running window process's id; 0 when none runs.
    qint64 ProcessId() const { return process ? process->processId() : 0; }

    // A window process asked to quit that has not after this long is killed,
    // also when the program ends meanwhile.
    static constexpr int kQuitWaitMs = 3000;
    // The longest the program waits for a window process to be started.
    static constexpr int kStartWaitMs = 10000;

  private:
    void OnLine(const std::string& line);
    void OnChannelClosed();
    void OnProcessFinished();
    // Lets `old` end on its own and kills it after kQuitWaitMs.
    void LetGo(std::unique_ptr<QProcess> old);

    HeldProgram program;
    QString platform;
    std::unique_ptr<QProcess> process;
    // Processes asked to quit that have not ended yet.
    std::vector<QProcess*> ending;
    WindowChannel* channel = nullptr;
    bool stopping = false;
};

}  // namespace pricelet
