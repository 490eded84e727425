// One running instance per user and program file: a new start asks every running
// instance of the same program file to close, then runs itself. Instances find
// each other through one local socket each in a per-user folder of mode 0700;
// every connection's peer must be the same user.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace pricelet {

class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    // `title` gives this instance's window title when another start asks it to
    // close.
    explicit SingleInstance(std::function<QString()> title, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Sends a close request to every running instance of the same program file
    // without waiting for it to end, then listens for requests of later starts.
    // Starts take turns here, so that of two close starts one always finds the
    // other. False when the one found was made after this start: the newest
    // start wins, and this one is to end at once.
    bool Start();

    // Hands the requests that came since `Start`, and all later ones, to
    // `closeRequested` once the event loop runs; the program can end only from
    // there.
    void AcceptRequests();

  signals:
    // A later start asks this instance to close.
    void closeRequested();

  private:
    bool CloseOtherInstances(bool removeStale);
    void OnConnection();
    void OnRequest(QLocalSocket* socket);

    std::function<QString()> title;
    QString folder;
    QLocalServer* server = nullptr;
    bool accepting = false;
};

}  // namespace pricelet
