// The floors Chimora is measured against: the least Qt Widgets itself costs for a window with
// text, shown the way Chimora shows its own (show, raise, activate), then idle in the event
// loop. Any window with text pays for fonts, so the floor has one label, not none.
//
//   floor_window            a window with one static label: the start-up and memory floor
//   floor_window --clock    a window whose one fixed-size label, in the clock's font (bold
//                           26-point monospace), shows the time of day and changes at every
//                           wall-clock second, as the second begins: the idle floor, and the
//                           floor of how soon after the second the new time is on the screen
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTime>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Shows the time, then sleeps until the next wall-clock second to show it again. The wake-up
// is a timerfd on CLOCK_REALTIME armed for that absolute instant: the least a program can do
// to turn on the second. (A QTimer counts whole milliseconds and wakes up to 2 ms after it.)
class SecondsClock {
  public:
    explicit SecondsClock(QLabel& label)
        : label_(label), fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
        if (fd_ < 0) {
            std::perror("floor_window: timerfd_create");
            std::exit(1);
        }
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, &label_, [this] {
            std::uint64_t expirations = 0;
            if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations) {
                tick();
            }
        });
        tick();
    }
    ~SecondsClock() {
        notifier_.reset();
        ::close(fd_);
    }
    SecondsClock(const SecondsClock&) = delete;
    SecondsClock& operator=(const SecondsClock&) = delete;

  private:
    void tick() {
        label_.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        itimerspec next{};
        next.it_value.tv_sec = now.tv_sec + 1;
        timerfd_settime(fd_, TFD_TIMER_ABSTIME, &next, nullptr);
    }

    QLabel& label_;
    const int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

int main(int argc, char** argv) {
    const bool clock = argc > 1 && std::strcmp(argv[1], "--clock") == 0;
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    auto* const central = new QWidget(&window);
    auto* const layout = new QVBoxLayout(central);
    auto* const label = new QLabel(central);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    window.setCentralWidget(central);
    // Chimora's main window opens at this size: the same pixels to put on the screen.
    window.resize(820, 620);

    std::unique_ptr<SecondsClock> seconds;
    if (clock) {
        QFont font(QStringLiteral("Monospace"), 26);
        font.setBold(true);
        label->setFont(font);
        // A monospaced time of day never changes width: fixed to it, the label alone repaints.
        label->setText(QStringLiteral("00:00:00"));
        label->setFixedSize(label->sizeHint());
        seconds = std::make_unique<SecondsClock>(*label);
    } else {
        label->setText(QStringLiteral("Reminders"));
    }
    window.show();
    window.raise();
    window.activateWindow();
    return application.exec();
}
