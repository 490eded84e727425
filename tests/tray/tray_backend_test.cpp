// The tray adapter as a panel meets it, in process: a tray that comes after the
// program, an XEmbed tray that must stand alone for a while, a panel that takes
// the XEmbed tray first and registers as a StatusNotifierItem host a moment
// later, a panel reading the item and its menu over D-Bus, and a desktop with
// no tray but a notification service. Qt chooses its kind of tray once per process, so each test
// runs in a process of its own (one CTest entry each).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "window/missing_tray_notice.h"
#include "window/qt/dbus_menu_types.h"
#include "window/qt/status_notifier_item.h"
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
    explicit FakeWatcher(const QString& name = QStringLiteral("panel"))
        : name(name), bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
        moveToThread(&thread);
        thread.start();
    }
    ~FakeWatcher() override {
        bus.unregisterService("org.kde.StatusNotifierWatcher");
        bus.unregisterObject("/StatusNotifierWatcher");
        thread.quit();
        thread.wait();
        QDBusConnection::disconnectFromBus(name);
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
    // Gives the item up, as a panel does with one it failed to read.
    void Drop(const QString& service) {
        {
            const QMutexLocker lock(&mutex);
            items.removeAll(service);
        }
        emit StatusNotifierItemUnregistered(service);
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
    QString name;
    QDBusConnection bus;
    QThread thread;
    mutable QMutex mutex;
    QStringList items;
};

// The desktop's notification service, on a connection of its own (the adapter
// asks it only asynchronously, so it answers from this thread's event loop): it
// notes each notification and can report a click on one.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Shown {
        uint id;
        QString summary;
        QStringList actions;
    };

    FakeNotifications()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notifications")) {}
    ~FakeNotifications() override {
        bus.unregisterService("org.freedesktop.Notifications");
        bus.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus("notifications");
    }

    bool Start() {
        return bus.registerObject(
                   "/org/freedesktop/Notifications", this,
                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               bus.registerService("org.freedesktop.Notifications");
    }
    QList<Shown> All() const { return shown; }
    // The notification titled `summary`, shown exactly once; its id, or 0.
    uint OnlyOne(const QString& summary) const {
        uint id = 0;
        int count = 0;
        for (const Shown& one : All()) {
            if (one.summary == summary) {
                id = one.id;
                ++count;
            }
        }
        return count == 1 ? id : 0;
    }
    // A click on notification `id`, as the service reports it to every listener.
    void Click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }

  public slots:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                const QStringList& actions, const QVariantMap&, int) {
        shown.append({static_cast<uint>(shown.size() + 1), summary, actions});
        return shown.last().id;
    }

  signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

  private:
    QDBusConnection bus;
    QList<Shown> shown;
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

// Started before any tray, on a bus without a notification service: no icon,
// and balloons are dropped, until a tray comes; an XEmbed tray is taken only once it has been there
// alone for a few looks (a second apart), since a panel that also hosts StatusNotifierItems takes
// it first.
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

// Without a tray, balloons still reach the desktop's notification service, with
// the action whose click is the balloon's click. Started at login, the program
// says nothing more.
TEST(TrayBackend, WithoutATrayBalloonsGoToTheNotificationService) {
    FakeNotifications service;
    ASSERT_TRUE(service.Start());
    QtTrayBackend tray(nullptr, 300);
    tray.SetStartedByHand(false);
    QSignalSpy balloonClicks(&tray, &QtTrayBackend::balloonClicked);
    QSignalSpy noticeClicks(&tray, &QtTrayBackend::missingTrayNoticeClicked);
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    ASSERT_EQ(tray.Kind(), TrayKind::kNone);

    EXPECT_TRUE(tray.ShowBalloon("ビットコイン速報", "news", 1000, kIconBalloonNews));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.OnlyOne("ビットコイン速報") != 0; }, 5000));
    EXPECT_EQ(service.All().first().actions.first(), "default");
    service.Click(service.OnlyOne("ビットコイン速報"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloonClicks.size() == 1; }, 5000));

    QTest::qWait(1000);
    EXPECT_EQ(service.All().size(), 1) << "a start at login gives no notice";
    EXPECT_EQ(noticeClicks.size(), 0);
}

// Started by hand where no tray comes: after the wait, one notice that says so,
// whose click shows the window (not a balloon's click); a tray that comes
// later still gets the icon.
TEST(TrayBackend, AStartByHandWithoutATraySaysSoOnceThenATrayTakesOver) {
    FakeNotifications service;
    ASSERT_TRUE(service.Start());
    QtTrayBackend tray(nullptr, 300);
    tray.SetStartedByHand(true);
    QSignalSpy balloonClicks(&tray, &QtTrayBackend::balloonClicked);
    QSignalSpy noticeClicks(&tray, &QtTrayBackend::missingTrayNoticeClicked);
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    const QString title = QString::fromUtf8(kMissingTrayTitle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.OnlyOne(title) != 0; }, 5000));
    service.Click(service.OnlyOne(title));
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeClicks.size() == 1; }, 5000));
    EXPECT_EQ(balloonClicks.size(), 0);

    // Taken away and added again (the program's own restart of its icon): no second notice.
    tray.Remove();
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    QTest::qWait(1000);
    EXPECT_NE(service.OnlyOne(title), 0u) << "said once";

    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(WaitForKind(tray, TrayKind::kStatusNotifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Items().isEmpty(); }, 10000));
}

// A panel's side of the bus: asks the item and its menu as panels do, the event
// loop running meanwhile (the item answers from this thread).
class Panel {
  public:
    Panel() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "reader")) {}
    ~Panel() { QDBusConnection::disconnectFromBus("reader"); }

    QDBusMessage Ask(const QString& service, const QString& path, const QString& interface,
                     const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        QDBusPendingCall pending = bus.asyncCall(call, 5000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6000)) {
            return QDBusMessage::createError(QDBusError::Timeout, "no answer");
        }
        return pending.reply();
    }
    QVariant Property(const QString& service, const QString& name) {
        const QDBusMessage reply =
            Ask(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                {QStringLiteral("org.kde.StatusNotifierItem"), name});
        return reply.arguments().isEmpty()
                   ? QVariant()
                   : qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
    }
    QDBusMessage Menu(const QString& service, const QString& method,
                      const QVariantList& arguments = {}) {
        return Ask(service, "/MenuBar", "com.canonical.dbusmenu", method, arguments);
    }

    QDBusConnection bus;
};

class LabelListener : public QObject {
    Q_OBJECT
  public slots:
    void OnNewLabel(const QString& label, const QString&) { labels << label; }

  public:
    QStringList labels;
};

// One line per entry: depth, id, then its properties as a panel reads them.
void Flatten(const DBusMenuLayoutItem& item, int depth, QStringList& out) {
    QStringList properties;
    for (auto it = item.properties.cbegin(); it != item.properties.cend(); ++it) {
        properties << it.key() + "=" + it.value().toString();
    }
    out << QString::number(depth) + " " + properties.join(",");
    for (const DBusMenuLayoutItem& child : item.children) {
        Flatten(child, depth + 1, out);
    }
}

// A panel reads the item as the specifications describe it: its identity, its
// pictures, its tooltip, the price as its label with a guide (and a signal when
// it changes), its menu over DBusMenu with marks and mnemonics, a click on a
// menu entry runs that entry, an unknown id is refused, Activate is a left click.
TEST(StatusItem, APanelReadsTheItemItsLabelAndItsMenu) {
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    QtTrayBackend tray;
    std::vector<int> ran;
    int builds = 0;
    tray.ExportMenu(
        [&](PopupMenu& menu) {
            ++builds;
            menu.BeginSubmenu("更新頻度(&U)");
            menu.AddItem("15秒", false);
            menu.AddItem("1分", true);
            menu.EndSubmenu();
            menu.AddSeparator();
            menu.AddItem("終了(&X)", false);
        },
        [&](int position) { ran.push_back(position); });
    QSignalSpy leftClicks(&tray, &QtTrayBackend::leftClicked);
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    ASSERT_TRUE(WaitForKind(tray, TrayKind::kStatusNotifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Items().isEmpty(); }, 10000));
    const QString item = watcher.Items().first();
    ASSERT_TRUE(item.startsWith("org.kde.StatusNotifierItem-")) << item.toStdString();
    tray.SetTip("Pricelet\n100.00ドル\n(15,000.00円)");
    tray.SetLabel("100.00ドル", "888.88ドル");

    Panel panel;
    EXPECT_EQ(panel.Property(item, "Category").toString(), "ApplicationStatus");
    EXPECT_EQ(panel.Property(item, "Id").toString(), "pricelet");
    EXPECT_EQ(panel.Property(item, "Status").toString(), "Active");
    EXPECT_FALSE(panel.Property(item, "ItemIsMenu").toBool());
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(panel.Property(item, "Menu")).path(), "/MenuBar");
    EXPECT_EQ(panel.Property(item, "XAyatanaLabel").toString(), "100.00ドル");
    EXPECT_EQ(panel.Property(item, "XAyatanaLabelGuide").toString(), "888.88ドル");
    const auto tip = qdbus_cast<StatusItemToolTip>(panel.Property(item, "ToolTip"));
    EXPECT_EQ(tip.title, "Pricelet");
    EXPECT_EQ(tip.description, "100.00ドル\n(15,000.00円)");
    const auto pixmaps = qdbus_cast<QList<StatusItemPixmap>>(panel.Property(item, "IconPixmap"));
    ASSERT_FALSE(pixmaps.isEmpty());
    for (const StatusItemPixmap& pixmap : pixmaps) {
        EXPECT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
    }
    EXPECT_TRUE(std::any_of(pixmaps.begin(), pixmaps.end(), [](const StatusItemPixmap& p) {
        return p.width == 22 && p.argb.count('\0') < p.argb.size();  // not blank
    }));

    // The next price: the label follows, and the panel is told.
    LabelListener listener;
    ASSERT_TRUE(panel.bus.connect(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                  "XAyatanaNewLabel", &listener,
                                  SLOT(OnNewLabel(QString, QString))));
    tray.SetLabel("101.50ドル", "888.88ドル");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.labels.isEmpty(); }, 5000));
    EXPECT_EQ(listener.labels.join("|").toStdString(), "101.50ドル");
    EXPECT_EQ(panel.Property(item, "XAyatanaLabel").toString(), "101.50ドル");
    tray.SetLabel("", "");
    EXPECT_EQ(panel.Property(item, "XAyatanaLabel").toString(), "") << "switched off";

    // The menu: read after AboutToShow, as panels do.
    const QDBusMessage shown = panel.Menu(item, "AboutToShow", {0});
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    const QDBusMessage layoutReply = panel.Menu(item, "GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(layoutReply.arguments().size(), 2) << layoutReply.errorMessage().toStdString();
    const auto root = qdbus_cast<DBusMenuLayoutItem>(layoutReply.arguments().at(1));
    QStringList flat;
    Flatten(root, 0, flat);
    EXPECT_EQ(flat.join("\n").toStdString(),
              "0 children-display=submenu\n"
              "1 children-display=submenu,enabled=true,label=更新頻度(_U),visible=true\n"
              "2 enabled=true,label=15秒,visible=true\n"
              "2 enabled=true,label=1分,toggle-state=1,toggle-type=checkmark,visible=true\n"
              "1 type=separator\n"
              "1 enabled=true,label=終了(_X),visible=true");
    EXPECT_GE(builds, 1);

    const int exitId = root.children.at(2).id;
    const QDBusMessage click = panel.Menu(
        item, "Event",
        {exitId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    EXPECT_EQ(click.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 1; }, 5000));
    EXPECT_EQ(ran.front(), 2) << "終了 is the third item added";
    const QDBusMessage unknown = panel.Menu(
        item, "Event",
        {4242, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    const QDBusMessage property =
        panel.Menu(item, "GetProperty", {exitId, QStringLiteral("label")});
    ASSERT_EQ(property.arguments().size(), 1);
    EXPECT_EQ(qvariant_cast<QDBusVariant>(property.arguments().first()).variant().toString(),
              "終了(_X)");

    panel.Ask(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return leftClicks.size() == 1; }, 5000));
}

// A panel that restarts brings a new watcher: the item registers with it again.
TEST(StatusItem, ARestartedPanelGetsTheItemAgain) {
    QtTrayBackend tray;
    {
        FakeWatcher first;
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
        ASSERT_TRUE(WaitForKind(tray, TrayKind::kStatusNotifier));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !first.Items().isEmpty(); }, 10000));
    }
    FakeWatcher second(QStringLiteral("panel again"));
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.Items().isEmpty(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(second.Items().size(), 1);
}

// GNOME's extension gives up an item whose registration came twice while it
// was still reading it, and says so; the item then registers again, or the
// user would have no icon until the program restarts.
TEST(StatusItem, AnItemThePanelGaveUpRegistersAgain) {
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    QtTrayBackend tray;
    ASSERT_TRUE(tray.Add(kPicture, "Pricelet"));
    ASSERT_TRUE(WaitForKind(tray, TrayKind::kStatusNotifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Items().size() == 1; }, 10000));
    const QString item = watcher.Items().front();

    watcher.Drop(item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Items().size() == 1; }, 10000));
    EXPECT_EQ(watcher.Items().front(), item);
    // Another program's item given up is none of its business.
    watcher.Drop(QStringLiteral("org.kde.StatusNotifierItem-1-1"));
    QTest::qWait(300);
    EXPECT_EQ(watcher.Items(), QStringList{item});
}

}  // namespace
}  // namespace pricelet

#include "tray_backend_test.moc"
