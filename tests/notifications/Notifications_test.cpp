// Desktop notifications for due panels, against a real notification server (dunst) on a
// private session bus, and with no server at all. Run by run_notification_tests.sh.
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "Reminder.h"
#include "app/LaunchedApp.h"
#include "platform/qt/DBusNotifier.h"
#include "platform/qt/QtPanelPresenter.h"

namespace {

const QString kAppId = QStringLiteral("io.github.chimora.Chimora");
const QString kServiceName = QStringLiteral("org.freedesktop.Notifications");

// Typed by a user; a server that took it as markup would make bold text, load an image and
// swallow the ampersand's entity.
const std::string kMessage = R"(<b>Tea</b> & <img src="file:///etc/hostname"> &amp; 100% "done")";

// Pumps the event loop until `done` holds, for at most `seconds`; answers whether it did. The
// bound is generous: a server and a bus on a loaded machine may answer slowly, and a pass never
// waits it out.
bool waitUntil(const std::function<bool()>& done, double seconds = 30.0) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

bool serviceOnBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kServiceName);
}

// The text a reader of the body sees: for a markup server, the body read as markup by rules
// of its own (no tag may remain; the five XML entities turned back into characters).
std::string shownText(const std::string& body, bool markup) {
    if (!markup) {
        return body;
    }
    if (body.find('<') != std::string::npos) {
        return "(a tag reached the server) " + body;
    }
    const std::pair<std::string, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string shown;
    for (std::size_t i = 0; i < body.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : entities) {
            if (body.compare(i, entity.size(), entity) == 0) {
                shown += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            shown += body[i++];
        }
    }
    return shown;
}

// A real dunst on the test's session bus and X server, with bodies as markup or not.
class Dunst {
  public:
    explicit Dunst(bool markup) {
        const QString config = dir_.filePath(QStringLiteral("dunstrc"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(markup ? "[global]\nmarkup = full\n" : "[global]\nmarkup = no\n");
        }
        file.close();
        // Its complaints about icons and fonts it cannot find say nothing about the test.
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("dunst"), {QStringLiteral("-config"), config});
        running_ = process_.waitForStarted() && waitUntil(serviceOnBus);
    }
    ~Dunst() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
        waitUntil([] { return !serviceOnBus(); });
    }
    Dunst(const Dunst&) = delete;
    Dunst& operator=(const Dunst&) = delete;

    bool running() const { return running_; }

    int displayed() const { return dunstctl({"count", "displayed"}).trimmed().toInt(); }

    // The notifications closed so far, newest first: {summary, body} of each. Asked of the
    // server over the bus (what `dunstctl history` asks, through busctl, which not every
    // system has).
    std::vector<std::pair<std::string, std::string>> history() const {
        std::vector<std::pair<std::string, std::string>> closed;
        QDBusMessage call = QDBusMessage::createMethodCall(
            kServiceName, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.dunstproject.cmd0"), QStringLiteral("NotificationListHistory"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "the server's history: " << reply.errorMessage().toStdString();
            return closed;
        }
        // An array of dictionaries, one per notification, each field a variant.
        const auto entries = qdbus_cast<QList<QVariantMap>>(reply.arguments().at(0));
        for (const QVariantMap& entry : entries) {
            closed.emplace_back(entry.value(QStringLiteral("summary")).toString().toStdString(),
                                entry.value(QStringLiteral("body")).toString().toStdString());
        }
        return closed;
    }

    // What a click on the newest notification does.
    void click() const { dunstctl({"action", "0"}); }

  private:
    static QByteArray dunstctl(const QStringList& arguments) {
        QProcess ctl;
        ctl.start(QStringLiteral("dunstctl"), arguments);
        ctl.waitForFinished();
        return ctl.readAllStandardOutput();
    }

    QTemporaryDir dir_;
    QProcess process_;
    bool running_ = false;
};

// The application launched on the shipped interface file, its window hidden: the user is
// elsewhere. The real notifier on the session bus is installed in its environment.
struct AwayApp {
    AwayApp() {
        app.env.environment.setNotifier(&notifier);
        if (app.loaded()) {
            app.ui.mainWindow->widget()->hide();
        }
        waitUntil([] { return QApplication::activeWindow() == nullptr; });
    }
    ~AwayApp() { app.env.environment.setNotifier(nullptr); }

    platform::DBusNotifier notifier{kAppId};
    app_test::LaunchedApp app;
};

// A markup-taking server running, a notifier on the same bus, and no window active.
class WithServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
    }

    Dunst server{true};
    platform::DBusNotifier notifier{kAppId};
};

TEST(NotificationBus, IsPrivateAndStartsNoServer) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "run through run_notification_tests.sh";
    EXPECT_FALSE(serviceOnBus());
}

struct ServerCase {
    const char* name;
    bool markup;
    int answer;
    bool listedAfter;
};

TEST(NotificationServer, PostsTheLiteralMessageAndClosesItOnceThePanelIsAnswered) {
    const ServerCase cases[] = {
        {"markup server, OK", true, platform::kAlertDefaultReturn, true},
        {"markup server, Delete", true, platform::kAlertOtherReturn, false},
        {"plain server, Expire", false, platform::kAlertAlternateReturn, true},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dunst server(c.markup);
        ASSERT_TRUE(server.running());
        AwayApp away;
        ASSERT_TRUE(away.app.loaded());
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
        ASSERT_NE(away.app.add({.message = kMessage, .seconds = 5, .sound = false}), nullptr);

        int displayedWhileOpen = -1;
        away.app.env.panels.answerNext(c.answer);
        away.app.env.panels.whileOpen([&](const platform::AlertPanel&) {
            waitUntil([&] { return server.displayed() == 1; });
            displayedWhileOpen = server.displayed();
        });
        away.app.env.advance(5.1);
        ASSERT_EQ(away.app.env.panels.shown().size(), 1u);
        EXPECT_EQ(displayedWhileOpen, 1);

        // Answered: withdrawn, so it sits in the server's history of closed notifications.
        EXPECT_TRUE(waitUntil([&] { return server.displayed() == 0; }));
        ASSERT_TRUE(waitUntil([&] { return server.history().size() == 1; }));
        const auto [summary, body] = server.history().front();
        EXPECT_EQ(summary, "Chimora Reminder");
        EXPECT_EQ(shownText(body, c.markup), kMessage) << "body as received: " << body;
        EXPECT_EQ(away.app.reminders().size(), c.listedAfter ? 1u : 0u);
    }
}

TEST(NotificationServer, NothingIsPostedWhileTheWindowIsActive) {
    Dunst server(true);
    ASSERT_TRUE(server.running());
    AwayApp away;
    ASSERT_TRUE(away.app.loaded());
    away.app.ui.mainWindow->makeKeyAndOrderFront();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() != nullptr; }));

    EXPECT_EQ(away.notifier.notifyWhileAway("Chimora Reminder", "Tea"), platform::Notifier::kNone);
}

TEST_F(WithServer, OneWithdrawnAtOnceNeverStaysOnScreen) {
    // Withdrawn before the server has said anything, as a panel answered at once is.
    const auto first = notifier.notifyWhileAway("Chimora Reminder", "first");
    ASSERT_NE(first, platform::Notifier::kNone);
    notifier.withdraw(first);
    // The server handles one client's calls in order: once the second shows, the first's
    // calls have all been handled.
    const auto second = notifier.notifyWhileAway("Chimora Reminder", "second");
    ASSERT_TRUE(waitUntil([&] { return server.displayed() >= 1; }));
    QApplication::processEvents();
    EXPECT_TRUE(waitUntil([&] { return server.displayed() == 1; }));
    notifier.withdraw(second);
    ASSERT_TRUE(waitUntil([&] { return server.displayed() == 0; }));
    for (const auto& [summary, body] : server.history()) {
        EXPECT_EQ(body, "second") << "a withdrawn notification was shown";
    }
}

TEST_F(WithServer, ClickingItBringsTheOpenPanelToTheFront) {
    const auto handle = notifier.notifyWhileAway("Chimora Reminder", "Tea");
    ASSERT_TRUE(waitUntil([&] { return server.displayed() == 1; }));

    // The panel is open, and the user has since gone to another window.
    QMessageBox panel;
    panel.setWindowModality(Qt::ApplicationModal);
    panel.show();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &elsewhere; }));

    server.click();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &panel; }));
    notifier.withdraw(handle);
}

TEST(NoNotificationService, TheDuePanelAloneServesAndALaterServerIsUsed) {
    ASSERT_FALSE(serviceOnBus());
    AwayApp away;
    ASSERT_TRUE(away.app.loaded());
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    const auto reminder = away.app.add({.message = "Tea", .seconds = 5, .sound = false});
    ASSERT_NE(reminder, nullptr);
    away.app.env.panels.answerNext(platform::kAlertAlternateReturn);
    away.app.env.advance(5.1);
    ASSERT_EQ(away.app.env.panels.shown().size(), 1u);
    EXPECT_FALSE(reminder->getValid());
    // The bus's answers (no such service) arrive and change nothing.
    QApplication::processEvents();
    EXPECT_FALSE(serviceOnBus());

    // The same notifier serves once a server has come.
    Dunst server(true);
    ASSERT_TRUE(server.running());
    ASSERT_NE(away.app.add({.message = "Water", .seconds = 5, .sound = false}), nullptr);
    int displayedWhileOpen = -1;
    away.app.env.panels.whileOpen([&](const platform::AlertPanel&) {
        waitUntil([&] { return server.displayed() == 1; });
        displayedWhileOpen = server.displayed();
    });
    away.app.env.advance(5.1);
    EXPECT_EQ(displayedWhileOpen, 1);
}

TEST(NoSessionBus, NothingIsPostedAndNoBusIsStarted) {
    // A session with no bus: no address, and no "bus" socket in the runtime directory.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir emptyRuntime;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", emptyRuntime.path().toUtf8());

    platform::DBusNotifier notifier(kAppId);
    EXPECT_EQ(notifier.notifyWhileAway("Chimora Reminder", "Tea"), platform::Notifier::kNone);
    notifier.withdraw(platform::Notifier::kNone);

    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

// What the X server's window manager says of the windows (through xprop, as a desktop's tools
// read it).
QString xprop(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString hex(WId id) {
    return QStringLiteral("0x") + QString::number(id, 16);
}

// "Normal", "Iconic" or "Withdrawn", the ICCCM state the window manager gave the window.
QString wmState(const QWidget* window) {
    const QString out = xprop({QStringLiteral("-id"), hex(window->winId()), "WM_STATE"});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("window state: (\\w+)")).match(out);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool markedHidden(const QWidget* window) {
    return xprop({QStringLiteral("-id"), hex(window->winId()), "_NET_WM_STATE"})
        .contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
}

// Whether the window manager stacks `upper` above `lower`.
bool stackedAbove(const QWidget* upper, const QWidget* lower) {
    // Bottom to top: "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600003".
    const QString out = xprop({QStringLiteral("-root"), "_NET_CLIENT_LIST_STACKING"});
    QStringList ids = out.mid(out.indexOf('#') + 1).split(',', Qt::SkipEmptyParts);
    for (QString& id : ids) {
        id = QString::number(id.trimmed().toULongLong(nullptr, 16), 16);
    }
    const qsizetype up = ids.indexOf(QString::number(upper->winId(), 16));
    const qsizetype low = ids.indexOf(QString::number(lower->winId(), 16));
    return up >= 0 && low >= 0 && up > low;
}

// Minimises `window` through the window manager, as its title bar's button does; answers
// whether the window manager and the window both took it. Asked again should the window
// manager still be busy showing the window for a panel that just opened.
bool minimiseThroughTheWindowManager(QWidget* window) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowminimize"), hex(window->winId())});
        if (waitUntil(
                [&] {
                    return wmState(window) == "Iconic" && markedHidden(window) &&
                           window->isMinimized();
                },
                2.0)) {
            return true;
        }
    }
    return false;
}

// The real window and the real due panel as an X11 client under a window manager (openbox):
// run by run_notification_tests.sh --window-manager. Minimising the window with its panel open
// leaves the panel minimised with it or, as openbox may, shown on its own; a few rounds meet
// both.
TEST(UnderAWindowManager, ClickingItWithTheWindowMinimisedShowsTheWindowWithThePanelInFront) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run through run_notification_tests.sh --window-manager";
    Dunst server(true);
    ASSERT_TRUE(server.running());
    app_test::LaunchedApp app;
    ASSERT_TRUE(app.loaded());
    QWidget* const window = app.ui.mainWindow->widget();
    ASSERT_TRUE(waitUntil([&] { return wmState(window) == "Normal"; }));
    platform::DBusNotifier notifier(kAppId);
    platform::QtPanelPresenter presenter;

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The reminder falls due while the user is elsewhere, its window minimised (once the
        // window manager has done showing it in front).
        waitUntil([&] { return QApplication::activeWindow() == window; });
        ASSERT_TRUE(minimiseThroughTheWindowManager(window))
            << "the window manager did not minimise the window";
        const auto handle = notifier.notifyWhileAway("Chimora Reminder", "Tea");
        ASSERT_NE(handle, platform::Notifier::kNone);
        ASSERT_TRUE(waitUntil([&] { return server.displayed() == 1; }));

        // The due panel opens; the window manager may show the window again for it, and the
        // user minimises it once more. Then the user clicks the notification.
        QWidget* panel = nullptr;
        bool panelOpened = false;
        bool minimised = false;
        bool windowShown = false;
        bool panelInFront = false;
        QTimer::singleShot(0, [&] {
            panelOpened = waitUntil([&] {
                panel = QApplication::activeModalWidget();
                return panel != nullptr && wmState(panel) == "Normal" &&
                       QApplication::activeWindow() == panel;
            });
            minimised = panelOpened && minimiseThroughTheWindowManager(window);
            if (minimised) {
                server.click();
                windowShown = waitUntil([&] {
                    return wmState(window) == "Normal" && !markedHidden(window) &&
                           !window->isMinimized();
                });
                panelInFront = waitUntil([&] {
                    return wmState(panel) == "Normal" && QApplication::activeWindow() == panel &&
                           stackedAbove(panel, window);
                });
            }
            if (panel != nullptr) {
                panel->findChild<QPushButton*>()->click();
            }
        });
        platform::AlertPanel due;
        due.title = "Chimora Reminder";
        due.message = "Tea";
        due.defaultButton = "OK";
        presenter.runAlertPanel(due);
        notifier.withdraw(handle);
        ASSERT_TRUE(waitUntil([&] { return server.displayed() == 0; }));

        ASSERT_TRUE(panelOpened) << "the panel did not open in front";
        ASSERT_TRUE(minimised) << "the window manager did not minimise the window";
        EXPECT_TRUE(windowShown) << "the main window stayed minimised: WM_STATE "
                                 << wmState(window).toStdString();
        EXPECT_TRUE(panelInFront) << "the panel is not in front of the main window";
    }
}

}  // namespace
