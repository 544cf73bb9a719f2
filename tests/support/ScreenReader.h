#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

namespace quillfen::test {

// What Orca's debug log says it spoke, one utterance an entry, in order, from the start of `log`;
// `consumed` is how much of it was read, up to the end of the last whole utterance, so that a
// log still being written is read on from there.
std::vector<std::string> spokenIn(std::string_view log, std::size_t* consumed = nullptr);

// Writes into `folder` what has Python, started with `folder` on PYTHONPATH, write `file` a line at
// a time when it opens it as text, as it does a terminal; every other file as it would. Returns
// `folder`.
std::filesystem::path writeLineByLine(const std::filesystem::path& folder, const std::filesystem::path& file);

// Orca, the desktop's screen reader, on a session's accessibility bus, as a person who cannot see
// runs it: its own home and settings, speech-dispatcher speaking through its dummy module into a
// sound server of its own, and its debug log read for what it says.
class ScreenReader {
public:
    // `session` names the desktop: DISPLAY and DBUS_SESSION_BUS_ADDRESS, whose accessibility bus
    // is already asked for assistive technologies.
    explicit ScreenReader(const std::map<std::string, std::string>& session);
    // Orca, speech-dispatcher and everything they started end with it.
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Empty once Orca speaks; why it cannot otherwise.
    const std::string& problem() const { return problem_; }
    // Everything spoken so far.
    const std::vector<std::string>& spoken();
    // Waits until an utterance from index `from` on satisfies `heard`; its index, or nothing when
    // none did in time.
    std::optional<std::size_t> waitToHear(const std::function<bool(const std::string&)>& heard,
                                          std::size_t from, std::chrono::milliseconds timeout = kPatience);
    // The last lines of its log, to show where a wait ran out.
    std::string tail(std::size_t lines = 40);

private:
    void endAll();

    TempDir dir_;
    std::optional<SoundServer> sound_;
    std::optional<ChildProcess> speech_;
    std::optional<ChildProcess> orca_;
    std::string problem_;
    std::string log_;
    std::size_t parsed_ = 0;
    std::vector<std::string> spoken_;
};

}  // namespace quillfen::test
