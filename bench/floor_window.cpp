// The floors Chimora is measured against: the least Qt Widgets itself costs for a window with
// text, shown the way Chimora shows its own (show, raise, activate), then idle in the event
// loop. Any window with text pays for fonts, so the floor has one label, not none.
//
//   floor_window            a window with one static label: the start-up and memory floor
//   floor_window --clock    a window whose one fixed-size label, in the clock's font (bold
//                           26-point monospace), shows the time of day and changes at every
//                           wall-clock second: the idle floor
#include <cstring>
#include <memory>

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Shows the time, then waits for the next wall-clock second to show it again.
class SecondsClock {
  public:
    explicit SecondsClock(QLabel& label) : label_(label) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &label_, [this] { tick(); });
        tick();
    }

  private:
    void tick() {
        label_.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        const qint64 intoSecond = QDateTime::currentMSecsSinceEpoch() % 1000;
        timer_.start(static_cast<int>(1000 - intoSecond));
    }

    QLabel& label_;
    QTimer timer_;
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
