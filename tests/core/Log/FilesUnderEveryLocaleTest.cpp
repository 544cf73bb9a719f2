#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Log/FileLogStore.h"
#include "Log/SignalLog.h"
#include "Promise/PromiseStore.h"
#include "support/FixedClock.h"
#include "support/TestEnvironment.h"

namespace quillfen {
namespace {

using test::at;

struct WrittenFile {
    const char* what;
    // Writes the file, then reads it in a reader of its own: whether it read what was written.
    std::function<bool(const std::filesystem::path&, const test::FixedClock&)> writeAndReadBack;
};

const WrittenFile kWrittenFiles[] = {
    {"the signal log",
     [](const std::filesystem::path& file, const test::FixedClock& clock) {
         SignalSample sample;
         sample.timestamp = clock.now();
         sample.continuousActiveSeconds = 1234.5;
         sample.appSwitchesLastHour = 12;
         sample.secondsSinceLastInput = 0.25;
         sample.localHour = 14.75;
         sample.titleChurnPerHour = 3.5;
         sample.displayState = DisplayState::awake;
         SignalLog(std::make_shared<FileLogStore>(file, FileLogStore::kSignalLogBytes), 14, clock)
             .append(sample);
         return SignalLog(std::make_shared<FileLogStore>(file, FileLogStore::kSignalLogBytes), 14, clock)
                    .all() == std::vector{sample};
     }},
    {"the promise",
     [](const std::filesystem::path& file, const test::FixedClock& clock) {
         Promise promise;
         promise.dayPhrase = "\u0130stanbul'da a\u011f\u0131r bir g\u00fcn";
         promise.moves = {{*Uuid::parse("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f"), MoveLabel::breath,
                           "name three things I can hear"}};
         promise.capturedAt = clock.now() + std::chrono::milliseconds(250);
         PromiseStore(std::make_shared<FileLogStore>(file)).save(promise);
         return PromiseStore(std::make_shared<FileLogStore>(file)).current() == promise;
     }},
};

// The toolkit sets the person's locale at start, and printf writes German numbers with a decimal
// comma. What the application writes is the same bytes as under the C locale, and reads back as it
// was written.
TEST(FilesUnderEveryLocale, HoldTheSameBytesAndReadBackAsWritten) {
    test::ScopedTimeZone tz("Europe/Istanbul");
    const test::FixedClock clock(at("2026-03-29T11:30:00Z"));
    std::map<std::string, std::string> underC;
    for (const char* name : test::kLocales) {
        test::ScopedLocale locale(name);
        if (!locale.available()) GTEST_SKIP() << name << " is not installed here (locales-all)";
        for (const auto& written : kWrittenFiles) {
            SCOPED_TRACE(std::string(written.what) + " under " + name);
            test::TempDir dir;
            const auto file = dir.path() / "store.json";
            EXPECT_TRUE(written.writeAndReadBack(file, clock));
            const std::string bytes = test::readFile(file);
            EXPECT_EQ(bytes, underC.try_emplace(written.what, bytes).first->second);
        }
    }
}

}  // namespace
}  // namespace quillfen
