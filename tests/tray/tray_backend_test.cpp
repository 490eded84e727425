// The tray adapter as a panel meets it, in process: a tray that comes after the
// program, an XEmbed tray that must stand alone for a while, a panel that takes
// the XEmbed tray first and registers as a StatusNotifierItem host a moment
// later. Qt chooses its kind of tray once per process, so each test runs in a
// process of its own (one CTest entry each).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <cstdlib>

#include "window/qt/tray_backend_qt.h"
#include "window/tray_backend.h"

namespace pricelet {
namespace {

// A panel's StatusNotifierWatcher, on a bus connection and a thread of its own
// as a panel process would have it (the adapter asks it with blocking calls);
// it notes the items that register with it.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)

  public:
    FakeWatcher() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "panel")) {
        moveToThread(&thread);
        thread.start();
    }
    ~FakeWatcher() override {
        bus.unregisterService("org.kde.StatusNotifierWatcher");
        bus.unregisterObject("/StatusNotifierWatcher");
        thread.quit();
        thread.wait();
        QDBusConnection::disconnectFromBus("panel");
    }

    bool Start() {
        return bus.registerObject("/StatusNotifierWatcher", this,
                                  QDBusConnection::ExportAllContents) &&
               bus.registerService("org.kde.StatusNotifierWatcher");
    }
    bool HostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList Items() const {
        const QMutexLocker lock(&mutex);
        return items;
    }

  public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        const QMutexLocker lock(&mutex);
        items << service;
    }
    void RegisterStatusNotifierHost(const QString&) {}

  signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

  private:
    QDBusConnection bus;
    QThread thread;
    mutable QMutex mutex;
    QStringList items;
};

// An XEmbed tray: whoever owns the selection _NET_SYSTEM_TRAY_S0 of screen 0.
class FakeXEmbedTray {
  public:
    FakeXEmbedTray() : connection(xcb_connect(nullptr, nullptr)) {}
    ~FakeXEmbedTray() { xcb_disconnect(connection); }

    bool Take() {
        if (xcb_connection_has_error(connection) != 0) {
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (atom == nullptr) {
            return false;
        }
        xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        return xcb_flush(connection) > 0;
    }

  private:
    xcb_connection_t* connection;
};

constexpr int kPicture = kIconTrayUnchanged;

bool WaitForKind(const QtTrayBackend& tray, TrayKind kind, int ms = 10000) {
    return QTest::qWaitFor([&] { return tray.Kind() == kind; }, ms);
}

// Started before any tray: no icon, and balloons are dropped, until a tray
// comes; an XEmbed tray is taken only once it has been there alone for a few
// looks (a second apart), since a panel that also hosts StatusNotifierItems
// takes it first.
TEST(TrayBackend, ALateXEmbedTrayIsTakenOnceItHasStoodAloneForAFewLooks) {
    QtTrayBackend tray;
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    EXPECT_EQ(tray.Kind(), TrayKind::kNone);
    EXPECT_FALSE(tray.ShowBalloon("ビットコイン速報", "dropped", 1000, kIconBalloonNews));

    FakeXEmbedTray panel;
    ASSERT_TRUE(panel.Take());
    // Two looks at most: the third comes two seconds after the first.
    QTest::qWait(1500);
    EXPECT_EQ(tray.Kind(), TrayKind::kNone) << "taken before it stood alone for three looks";
    ASSERT_TRUE(WaitForKind(tray, TrayKind::kXEmbed));
    EXPECT_TRUE(tray.ShowBalloon("ビットコイン速報", "shown", 1000, kIconBalloonNews));
}

// A tray there at the start is taken at once: the first balloons follow at once.
TEST(TrayBackend, AnXEmbedTrayThereAtTheStartIsTakenAtOnce) {
    FakeXEmbedTray panel;
    ASSERT_TRUE(panel.Take());
    QtTrayBackend tray;
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    EXPECT_EQ(tray.Kind(), TrayKind::kXEmbed);
    EXPECT_TRUE(tray.ShowBalloon("ビットコイン速報", "shown", 1000, kIconBalloonNews));
}

// A StatusNotifierItem host that comes later gets the item at its next look,
// registered with its watcher once.
TEST(TrayBackend, ALateStatusNotifierHostGetsTheItem) {
    QtTrayBackend tray;
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    EXPECT_EQ(tray.Kind(), TrayKind::kNone);

    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(WaitForKind(tray, TrayKind::kStatusNotifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Items().isEmpty(); }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(watcher.Items().size(), 1);
}

// A panel that hosts both (xfce4-panel) takes the XEmbed selection first and
// registers as a host a moment later: the item goes to the host, not into the
// XEmbed tray it was about to settle on.
TEST(TrayBackend, APanelThatHostsBothGetsAStatusNotifierItem) {
    QtTrayBackend tray;
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    FakeXEmbedTray panel;
    ASSERT_TRUE(panel.Take());
    // One look at the XEmbed tray alone, maybe two; not three.
    QTest::qWait(1300);
    ASSERT_EQ(tray.Kind(), TrayKind::kNone) << "the XEmbed tray was taken before it settled";

    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(WaitForKind(tray, TrayKind::kStatusNotifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Items().isEmpty(); }, 10000));
}

}  // namespace
}  // namespace pricelet

#include "tray_backend_test.moc"
