// The beep leaves the program as real sound: each case beeps in a child process whose ALSA
// default device is ALSA's `file` plugin, and looks at the samples written to the file.
#include "platform/qt/CanberraBeeper.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::CanberraBeeper;

struct Played {
    bool exited = false;
    CanberraBeeper::Source source = CanberraBeeper::Source::none;
    QByteArray samples;
    bool canberraMappedBeforeBeep = false;  // libcanberra in the process before its first beep
};

constexpr int kMappedBeforeBeep = 20;  // added to the child's exit status

bool canberraMapped() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcanberra.so");
}

bool hasSound(const QByteArray& samples) {
    for (const char byte : samples) {
        if (byte != 0) {
            return true;
        }
    }
    return false;
}

QByteArray contents(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// In a child process: libcanberra on ALSA, which reads its settings (the .asoundrc the test
// wrote) from `home`.
void useSoundSettingsIn(const QTemporaryDir& home) {
    const std::string homePath = home.path().toStdString();
    ::setenv("HOME", homePath.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (homePath + "/.cache").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("ALSA_CONFIG_PATH");
    ::setenv("CANBERRA_DRIVER", "alsa", 1);
    ::unsetenv("CANBERRA_DEVICE");
}

// What a test waits to hear: some sound, and at least `bytes` of it.
struct Enough {
    long bytes = 1;
};

// Waits until the capture file holds what the test waits to hear, for as long as a loaded
// machine may take: libcanberra plays in a thread of its own after beep() returned, and the
// file grows as the sound plays.
void waitForSound(const std::string& path, Enough enough) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(30);
    while (steady_clock::now() < deadline) {
        const QByteArray samples = contents(path);
        if (samples.size() >= enough.bytes && hasSound(samples)) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
}

// Beeps once in a child process whose HOME holds an .asoundrc that sends ALSA's default device
// into a raw file, with libcanberra on ALSA; the child is fresh, so ALSA reads that file.
Played beepCaptured(const CanberraBeeper::Options& options, Enough enough = {}) {
    Played played;
    QTemporaryDir home;
    if (!home.isValid()) {
        ADD_FAILURE() << "no temporary directory";
        return played;
    }
    const std::string capture = home.filePath("out.raw").toStdString();
    {
        QFile asoundrc(home.filePath(".asoundrc"));
        if (!asoundrc.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "cannot write .asoundrc";
            return played;
        }
        asoundrc.write(("pcm.!default {\n"
                        "    type file\n"
                        "    slave.pcm \"null\"\n"
                        "    file \"" +
                        capture +
                        "\"\n"
                        "    format \"raw\"\n"
                        "}\n")
                           .c_str());
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        useSoundSettingsIn(home);
        CanberraBeeper beeper(options);
        const int mapped = canberraMapped() ? kMappedBeforeBeep : 0;
        beeper.beep();
        waitForSound(capture, enough);
        ::_exit(10 + mapped + static_cast<int>(beeper.lastSource()));
    }
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return played;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    played.exited = WIFEXITED(status) && WEXITSTATUS(status) >= 10;
    if (played.exited) {
        const int code = WEXITSTATUS(status) - 10;
        played.canberraMappedBeforeBeep = code >= kMappedBeforeBeep;
        played.source = static_cast<CanberraBeeper::Source>(code % kMappedBeforeBeep);
    }
    played.samples = contents(capture);
    return played;
}

TEST(CanberraBeeperTest, TheBeepIsRealSound) {
    const Played played = beepCaptured({});
    ASSERT_TRUE(played.exited);
    // The theme's bell; a machine whose theme has none plays the bundled sound instead.
    EXPECT_TRUE(played.source == CanberraBeeper::Source::themeSound ||
                played.source == CanberraBeeper::Source::bundledSound);
    EXPECT_TRUE(hasSound(played.samples)) << played.samples.size() << " bytes, all silent";
    // The sound system is opened by the first beep, not before: start-up never waits for it.
    EXPECT_FALSE(played.canberraMappedBeforeBeep);
}

TEST(CanberraBeeperTest, WithoutTheThemeSoundTheBundledBeepPlays) {
    CanberraBeeper::Options options;
    options.eventId = "chimora-no-such-sound";
    // All of it: 150 ms of 16-bit mono at 44.1 kHz.
    constexpr long kWholeBeep = 13'000;
    const Played played = beepCaptured(options, {.bytes = kWholeBeep});
    ASSERT_TRUE(played.exited);
    EXPECT_EQ(played.source, CanberraBeeper::Source::bundledSound);
    EXPECT_TRUE(hasSound(played.samples));
    EXPECT_GE(played.samples.size(), kWholeBeep);
}

// A beeper destroyed while its sound still plays, as the program's is when the user quits at
// once: destroying the context used to unload libcanberra's sound-system module while the
// thread that played the beep was still returning through its code, which crashed the process.
TEST(CanberraBeeperTest, ABeeperDestroyedWhileItPlaysLeavesTheProcessWhole) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        QFile asoundrc(home.filePath(".asoundrc"));
        ASSERT_TRUE(asoundrc.open(QIODevice::WriteOnly));
        asoundrc.write(("pcm.!default { type file slave.pcm \"null\" file \"" +
                        home.filePath("out.raw").toStdString() + "\" format \"raw\" }\n")
                           .c_str());
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        useSoundSettingsIn(home);
        CanberraBeeper::Options options;
        options.eventId.clear();  // the bundled sound: there on every machine
        for (int i = 0; i < 20; ++i) {
            CanberraBeeper beeper(options);
            beeper.beep();
        }
        // Leaves by exit(), so that whatever is left of the sound system runs its course.
        std::exit(0);
    }
    ASSERT_GT(child, 0) << "fork failed";
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)));
}

// No sound device: both sounds fail, the beep answers so, and stderr says once why. The child's
// ALSA default device is a card that does not exist.
TEST(CanberraBeeperTest, WithNoSoundDeviceTheBeepSaysSoOnce) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        QFile asoundrc(home.filePath(".asoundrc"));
        ASSERT_TRUE(asoundrc.open(QIODevice::WriteOnly));
        asoundrc.write("pcm.!default { type hw card 97 }\nctl.!default { type hw card 97 }\n");
    }
    const std::string errors = home.filePath("stderr").toStdString();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        useSoundSettingsIn(home);
        if (!std::freopen(errors.c_str(), "w", stderr)) {
            ::_exit(2);
        }
        CanberraBeeper beeper;
        const bool first = beeper.beep();
        const bool second = beeper.beep();
        std::fflush(stderr);
        ::_exit(first || second ? 3 : 0);
    }
    ASSERT_GT(child, 0) << "fork failed";
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a beep with no sound device answered that it sounded";
    const QList<QByteArray> lines = contents(errors).trimmed().split('\n');
    int said = 0;
    for (const QByteArray& line : lines) {
        said += line.contains(": sound cannot be played (") ? 1 : 0;
    }
    EXPECT_EQ(said, 1) << contents(errors).toStdString();
}

}  // namespace
