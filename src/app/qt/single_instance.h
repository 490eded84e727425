// One running instance per user and program file: a new start asks every running
// instance of the same program file to close, then runs itself. Instances find
// each other through a per-user lock and one local socket each in a per-user
// folder of mode 0700; every connection's peer must be the same user.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace pricelet {

class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    // `title` gives this instance's window title when another start asks.
    explicit SingleInstance(std::function<QString()> title, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes this user's lock; when another instance holds it (or the lock cannot
    // be had), sends a close request to every matching instance without waiting
    // for it to end. Then listens for requests of later starts.
    void Start();

  signals:
    // A later start asks this instance to close.
    void closeRequested();

  private:
    void CloseOtherInstances();
    void OnConnection();

    std::function<QString()> title;
    QString folder;
    QLocalServer* server = nullptr;
    int lockFd = -1;
};

}  // namespace pricelet
