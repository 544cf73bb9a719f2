#include "support/ScreenReader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace quillfen::test {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSpoken = "SPEECH OUTPUT: '";
// A debug log of a whole test is a few megabytes; more is a reader gone wrong.
constexpr std::size_t kLogLimit = 64u << 20;
// Orca and speech-dispatcher each take seconds to start on a busy machine, Orca most of all.
constexpr std::chrono::milliseconds kReaderStart = std::chrono::minutes(1);

// What may follow an utterance's closing quote on its line: Orca 43 writes the voice right after
// it, Orca 48 after a space, and either may name a voice other than the default first.
const std::regex& utteranceEnd() {
    static const std::regex end(R"(^'( voice=\S+)?\s*(\{.*\})?\s*$)");
    return end;
}

// Where the closing quote of an utterance stands in `text`, its start's quote left out.
std::optional<std::size_t> closingQuote(const std::string& text) {
    for (std::size_t quote = text.find('\''); quote != std::string::npos;
         quote = text.find('\'', quote + 1)) {
        const auto lineEnd = text.find('\n', quote);
        const std::string rest =
            text.substr(quote, lineEnd == std::string::npos ? std::string::npos : lineEnd - quote);
        if (std::regex_match(rest, utteranceEnd())) return quote;
    }
    return std::nullopt;
}

// A line the debug log begins itself, with its time ("18:58:15.075083 - ").
bool stampedLine(std::string_view line) {
    static const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d+ - )");
    return std::regex_search(std::string(line.substr(0, 24)), stamp);
}

// The pids of every process below `pid`, its children's children too.
void gatherProcessesBelow(pid_t pid, std::set<pid_t>& found) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;)
            if (found.insert(child).second) gatherProcessesBelow(child, found);
    }
}

// `text` as a Python string literal.
std::string pythonString(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// Whether process `pid` is there and has not ended: neither gone nor a zombie waiting to be reaped.
bool stillRuns(pid_t pid) {
    const std::string stat = readFile(fs::path("/proc") / std::to_string(pid) / "stat");
    // The state follows the command's closing parenthesis.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    return stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

bool listensAtSocket(const fs::path& socket) {
    std::error_code error;
    return fs::is_socket(socket, error);
}

}  // namespace

std::filesystem::path writeLineByLine(const std::filesystem::path& folder,
                                      const std::filesystem::path& file) {
    fs::create_directories(folder);
    writeFile(folder / "sitecustomize.py",
              "import builtins, os\n"
              "_open = builtins.open\n"
              "def _opened(file, mode='r', buffering=-1, *rest, **named):\n"
              "    named_so = isinstance(file, (str, bytes, os.PathLike)) and os.fsdecode(file) == " +
                  pythonString(file.string()) +
                  "\n"
                  "    if named_so and buffering == -1 and 'b' not in mode:\n"
                  "        buffering = 1\n"
                  "    return _open(file, mode, buffering, *rest, **named)\n"
                  "builtins.open = _opened\n");
    return folder;
}

std::vector<std::string> spokenIn(std::string_view log, std::size_t* consumed) {
    std::vector<std::string> spoken;
    std::size_t done = 0;
    for (std::size_t at = log.find(kSpoken); at != std::string_view::npos; at = log.find(kSpoken, at)) {
        const std::size_t start = at + kSpoken.size();
        // An utterance of several lines goes on until its quote closes, on a line the log did not
        // stamp: Orca 48 indents those lines, Orca 43 does not.
        std::string text;
        std::size_t cursor = start;
        std::optional<std::size_t> end;
        bool whole = false;
        while (cursor < log.size()) {
            const std::size_t lineEnd = log.find('\n', cursor);
            if (lineEnd == std::string_view::npos) break;
            std::string_view line = log.substr(cursor, lineEnd - cursor);
            if (cursor != start) {
                if (stampedLine(line)) break;
                line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
                text += '\n';
            }
            const std::size_t before = text.size();
            text.append(line);
            cursor = lineEnd + 1;
            if (const auto quote = closingQuote(text.substr(before)); quote) {
                end = before + *quote;
                whole = true;
                break;
            }
        }
        if (!whole) {
            // Cut off by the log's end: read again once the rest is written. Broken by the next
            // stamped line: the utterance ends at its last quote.
            if (cursor >= log.size() || log.find('\n', cursor) == std::string_view::npos) break;
            end = text.rfind('\'');
            if (!end) end = text.size();
        }
        spoken.push_back(text.substr(0, *end));
        done = cursor;
        at = cursor;
    }
    if (consumed) *consumed = done;
    return spoken;
}

ScreenReader::ScreenReader(const std::map<std::string, std::string>& session) {
    for (const char* program : {"/usr/bin/orca", "/usr/bin/speech-dispatcher"})
        if (!fs::exists(program)) {
            problem_ = std::string(program) + " is not installed";
            return;
        }
    const fs::path home = dir_.path() / "home", runtime = dir_.path() / "run";
    for (const fs::path& folder : {home / ".config/speech-dispatcher", home / ".local/share", home / ".cache",
                                   runtime / "speech-dispatcher", dir_.path() / "bin", dir_.path() / "orca",
                                   dir_.path() / "speech-log"})
        fs::create_directories(folder);
    fs::permissions(runtime, fs::perms::owner_all);
    // The dummy module plays a recorded sentence for each utterance, so it needs a sound server;
    // the client library would start a daemon of the machine's where ours did not answer.
    writeFile(home / ".config/speech-dispatcher/speechd.conf",
              "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\nAudioOutputMethod \"pulse\"\n"
              "DisableAutoSpawn\n");
    // Orca asks pgrep for any other Orca of the account, on the whole machine, and will not start
    // beside one; this one is alone on its session whatever else runs.
    writeFile(dir_.path() / "bin/pgrep", "#!/bin/sh\nexit 1\n");
    fs::permissions(dir_.path() / "bin/pgrep", fs::perms::owner_all);

    sound_.emplace();
    const fs::path socket = runtime / "speech-dispatcher/speechd.sock";
    std::map<std::string, std::string> environment{
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
        {"XDG_CONFIG_DIRS", "/etc/xdg"},
        {"PULSE_SERVER", sound_->address()},
        {"SPEECHD_ADDRESS", "unix_socket:" + socket.string()},
        {"GSETTINGS_BACKEND", "memory"},
        {"PATH", (dir_.path() / "bin").string() + ":/usr/bin:/bin"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
        {"LANGUAGE", ""}};
    for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        if (session.count(name) != 0) environment[name] = session.at(name);

    speech_.emplace(
        std::vector<std::string>{"/usr/bin/speech-dispatcher", "--run-single", "--timeout", "0",
                                 "--communication-method", "unix_socket", "--socket-path", socket.string(),
                                 "--config-dir", (home / ".config/speech-dispatcher").string(), "--log-dir",
                                 (dir_.path() / "speech-log").string()},
        environment);
    waitUntil([&] { return listensAtSocket(socket) || !speech_->running(); }, kReaderStart);
    if (!listensAtSocket(socket)) {
        problem_ = "speech-dispatcher with its dummy module did not start: " +
                   readFile(dir_.path() / "speech-log/speech-dispatcher.log").substr(0, 2000);
        return;
    }
    // Orca writes its debug log through a buffer it never flushes, so the last things it said
    // before falling quiet stay unwritten until it ends.
    const fs::path log = dir_.path() / "orca.log";
    environment["PYTHONPATH"] = writeLineByLine(dir_.path() / "python", log).string();
    // Key echo off: what is compared is what the application has Orca say, not the keys' names.
    orca_.emplace(std::vector<std::string>{"/usr/bin/orca", "--user-prefs", (dir_.path() / "orca").string(),
                                           "--disable", "key-echo", "--debug-file", log.string()},
                  environment);
    // Orca says it is on once it listens.
    waitUntil([&] { return !spoken().empty() || !orca_->running(); }, kReaderStart);
    if (spoken().empty())
        problem_ = std::string(orca_->running() ? "Orca said nothing in time" : "Orca ended at start") +
                   "; its log ends:\n" + tail(15);
}

ScreenReader::~ScreenReader() {
    endAll();
}

void ScreenReader::endAll() {
    std::set<pid_t> below;
    for (auto* child : {orca_ ? &*orca_ : nullptr, speech_ ? &*speech_ : nullptr})
        if (child && child->running()) gatherProcessesBelow(child->pid(), below);
    orca_.reset();
    speech_.reset();
    // What they started and left behind (the dummy module's players) is ended too; those are
    // not this process's children, so the system reaps them when it will: the test goes on once
    // none of them runs.
    for (pid_t pid : below)
        kill(pid, SIGKILL);
    waitUntil([&] { return std::none_of(below.begin(), below.end(), stillRuns); });
    sound_.reset();
}

const std::vector<std::string>& ScreenReader::spoken() {
    const int fd = ::open((dir_.path() / "orca.log").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return spoken_;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto size = std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kLogLimit);
        std::string more(size > log_.size() ? size - log_.size() : 0, '\0');
        const ssize_t got =
            more.empty() ? 0 : pread(fd, more.data(), more.size(), static_cast<off_t>(log_.size()));
        if (got > 0) log_.append(more, 0, static_cast<std::size_t>(got));
    }
    ::close(fd);
    std::size_t consumed = 0;
    for (std::string& utterance : spokenIn(std::string_view(log_).substr(parsed_), &consumed))
        spoken_.push_back(std::move(utterance));
    parsed_ += consumed;
    return spoken_;
}

std::optional<std::size_t> ScreenReader::waitToHear(const std::function<bool(const std::string&)>& heard,
                                                    std::size_t from, std::chrono::milliseconds timeout) {
    std::optional<std::size_t> found;
    waitUntil(
        [&] {
            const auto& all = spoken();
            for (std::size_t i = from; i < all.size() && !found; ++i)
                if (heard(all[i])) found = i;
            return found.has_value();
        },
        timeout);
    return found;
}

std::string ScreenReader::tail(std::size_t lines) {
    spoken();
    std::size_t at = log_.size();
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n)
        at = log_.rfind('\n', at - 1);
    return log_.substr(at == std::string::npos ? 0 : at + 1);
}

}  // namespace quillfen::test
