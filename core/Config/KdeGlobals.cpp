#include "Config/KdeGlobals.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "Support/Paths.h"
#include "Support/SafeFile.h"
#include "Support/Text.h"

namespace quillfen {

namespace {

constexpr std::string_view kKdeSpaces = " \t\r\f\v";

std::string_view trimmedKdeText(std::string_view text) {
    const auto first = text.find_first_not_of(kKdeSpaces);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kKdeSpaces) - first + 1);
}

// KConfig's escapes undone. "\;" and "\," stay as they are: they keep a list's separators apart,
// which only a list's reader splits on. An escape KConfig does not know stays as written.
std::string unescapedKdeText(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain.push_back(text[i]);
            continue;
        }
        const char next = text[i + 1];
        switch (next) {
            case 's':
                plain.push_back(' ');
                break;
            case 't':
                plain.push_back('\t');
                break;
            case 'n':
                plain.push_back('\n');
                break;
            case 'r':
                plain.push_back('\r');
                break;
            case '\\':
                plain.push_back('\\');
                break;
            case 'x':
                if (i + 3 < text.size() && Text::hexDigitValue(text[i + 2]) >= 0 &&
                    Text::hexDigitValue(text[i + 3]) >= 0) {
                    plain.push_back(static_cast<char>(Text::hexDigitValue(text[i + 2]) * 16 +
                                                      Text::hexDigitValue(text[i + 3])));
                    i += 2;
                    break;
                }
                [[fallthrough]];
            default:
                plain.push_back('\\');
                plain.push_back(next);
        }
        ++i;
    }
    return plain;
}

// The bracketed parts of a group line ("[KDE][$i]") or after a key ("[$i]", "[de]"), each without
// its brackets; nothing when the text is not made of them alone.
std::optional<std::vector<std::string_view>> kdeBracketedParts(std::string_view text) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        if (text.front() != '[') return std::nullopt;
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        parts.push_back(text.substr(1, close - 1));
        text = trimmedKdeText(text.substr(close + 1));
    }
    return parts;
}

bool isKdeFlags(std::string_view part) {
    return !part.empty() && part.front() == '$';
}

enum class KdeGroup { other, kde, general };

// The group a "[...]" line opens. A line of flags alone ("[$i]", the whole file locked) opens none
// and leaves the group as it was; a line KConfig cannot read leaves none of ours open, so that no
// entry after it is taken for one of them.
KdeGroup groupOpened(std::string_view line, KdeGroup current) {
    const auto parts = kdeBracketedParts(line);
    if (!parts) return KdeGroup::other;
    std::vector<std::string_view> names;
    for (std::string_view part : *parts)
        if (!isKdeFlags(part)) names.push_back(part);
    if (names.empty()) return parts->empty() ? KdeGroup::other : current;
    if (names.size() != 1) return KdeGroup::other;
    const std::string name = unescapedKdeText(names.front());
    if (name == "KDE") return KdeGroup::kde;
    if (name == "General") return KdeGroup::general;
    return KdeGroup::other;
}

// One "key[flags]=value" line, its key and value unescaped.
struct KdeEntry {
    std::string name;
    std::string value;
    bool deleted = false;
};

// Nothing for a line that is no entry, and for an entry in a language ("Name[de]="), which is
// another entry than the key's own.
std::optional<KdeEntry> entryOn(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = trimmedKdeText(line.substr(0, equals));
    const auto bracket = key.find('[');
    const auto parts = kdeBracketedParts(
        bracket == std::string_view::npos ? std::string_view{} : trimmedKdeText(key.substr(bracket)));
    if (!parts) return std::nullopt;
    KdeEntry entry{unescapedKdeText(trimmedKdeText(key.substr(0, bracket))),
                   unescapedKdeText(trimmedKdeText(line.substr(equals + 1)))};
    for (std::string_view part : *parts) {
        if (!isKdeFlags(part)) return std::nullopt;
        entry.deleted = entry.deleted || part.find('d') != std::string_view::npos;
    }
    return entry;
}

// A number as KConfig's reading takes it: the whole text, optionally signed, finite.
std::optional<double> kdeNumber(std::string_view text) {
    text = trimmedKdeText(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<double> KdeGlobals::factorFrom(std::string_view text) {
    const std::optional<double> factor = kdeNumber(text);
    if (!factor || *factor < 0) return std::nullopt;
    return factor;
}

std::optional<double> KdeGlobals::fontTextScale(std::string_view font) {
    const auto first = font.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = font.find(',', first + 1);
    const std::optional<double> points = kdeNumber(font.substr(first + 1, second - first - 1));
    if (!points || *points < 5 || *points > 30) return std::nullopt;
    return *points / 10;
}

std::optional<double> KdeGlobals::textScale() const {
    if (!generalFont) return std::nullopt;
    return fontTextScale(*generalFont);
}

KdeGlobals KdeGlobals::parse(std::string_view text) {
    KdeGlobals read;
    KdeGroup group = KdeGroup::other;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmedKdeText(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            group = groupOpened(line, group);
            continue;
        }
        if (group == KdeGroup::other) continue;
        const std::optional<KdeEntry> entry = entryOn(line);
        if (!entry) continue;
        if (group == KdeGroup::kde && entry->name == "AnimationDurationFactor")
            read.animationDurationFactor = entry->deleted ? 1 : factorFrom(entry->value).value_or(1);
        else if (group == KdeGroup::general && entry->name == "font")
            read.generalFont = entry->deleted ? std::nullopt : std::optional(entry->value);
    }
    return read;
}

std::filesystem::path kdeGlobalsFile() {
    return Paths::configHome() / "kdeglobals";
}

std::optional<KdeGlobals> readKdeGlobals(const std::filesystem::path& file) {
    const SafeFile::Contents contents = SafeFile::read(file, kMostKdeGlobalsBytes, SafeFile::Links::ours);
    if (!contents.wasRead()) return std::nullopt;
    return KdeGlobals::parse(contents.bytes);
}

bool isKdeSession(std::string_view currentDesktop) {
    while (true) {
        const auto colon = currentDesktop.find(':');
        if (currentDesktop.substr(0, colon) == "KDE") return true;
        if (colon == std::string_view::npos) return false;
        currentDesktop.remove_prefix(colon + 1);
    }
}

}  // namespace quillfen
