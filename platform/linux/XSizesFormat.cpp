/*
 * Parses the two raw properties the X resource code reads. The first is the text resource
 * database, where the last valid Xft.dpi line wins. The second is the binary XSETTINGS blob,
 * walked entry by entry until Gdk/WindowScalingFactor turns up. Fields is the bounded cursor over
 * that blob: it reads integers in the byte order the first byte names, skips and pads to four-byte
 * boundaries, and refuses every step that would pass the end. Any malformed or unknown entry ends
 * the walk with nothing rather than a guess.
 */
#include "platform/linux/XSizesFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace quillfen::XSizesFormat {

namespace {

// Only spaces, tabs and carriage returns count as blank, so a line ending in CRLF still matches;
// newlines never reach here because lines are split on them.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Reads the property's fields in the byte order its first byte names, never past its end.
class Fields {
public:
    // The first byte names the order: 1 is most significant byte first.
    explicit Fields(std::string_view bytes) : bytes_(bytes), big_(!bytes.empty() && bytes[0] == 1) {}

    bool skip(std::size_t count) {
        // at_ never exceeds the size, so size minus at_ cannot wrap, and comparing with the
        // remainder avoids overflowing at_ + count.
        if (count > bytes_.size() - at_) return false;
        at_ += count;
        return true;
    }
    // Moves at_ up to the next multiple of four: at 6 it skips (4 - 2) % 4 = 2 bytes, at 8 it
    // skips (4 - 0) % 4 = 0.
    bool pad() { return skip((4 - at_ % 4) % 4); }
    std::optional<std::uint32_t> number(std::size_t width) {
        if (width > bytes_.size() - at_) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // For width 2 over bytes 0x01 0x02, most significant first gives 0x0102, while the
            // other order reads the later byte first and gives 0x0201.
            const auto byte = static_cast<std::uint8_t>(bytes_[at_ + (big_ ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        at_ += width;
        return value;
    }
    std::optional<std::string_view> text(std::size_t length) {
        if (length > bytes_.size() - at_) return std::nullopt;
        const auto part = bytes_.substr(at_, length);
        at_ += length;
        return part;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool big_;
};

// The setting types the XSETTINGS format defines; their sizes differ, so each has its own branch
// below.
constexpr std::uint8_t kInteger = 0, kString = 1, kColour = 2;

}  // namespace

std::optional<double> xftDpi(std::string_view resources) {
    std::optional<double> dpi;
    while (!resources.empty()) {
        const auto end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        // A last line with no newline is taken whole and empties the view, which ends the loop.
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        const auto colon = line.find(':');
        // The name is trimmed before comparing, so " Xft.dpi :96" matches, while "Xft.dpiX" or a
        // line without a colon is skipped.
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
        const std::string value(trimmed(line.substr(colon + 1)));
        double number = 0;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The last entry wins, as in the server's own database.
        if (error == std::errc() && rest == value.data() + value.size() && std::isfinite(number) &&
            number >= 24 && number <= 960)
            dpi = number;
    }
    return dpi;
}

std::optional<int> windowScale(std::string_view settings) {
    Fields fields(settings);
    // The order, three unused bytes and the serial go before the count.
    const auto count = fields.skip(4) && fields.skip(4) ? fields.number(4) : std::nullopt;
    if (!count) return std::nullopt;
    // A count larger than the entries present fails on the first read past the end, so the loop
    // cannot run beyond the data.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = fields.number(1);
        // Each entry begins with a type byte, one unused byte and a two-byte name length, then the
        // name padded to four bytes and a four-byte serial.
        const auto nameLength = type && fields.skip(1) ? fields.number(2) : std::nullopt;
        const auto name = nameLength ? fields.text(*nameLength) : std::nullopt;
        if (!name || !fields.pad() || !fields.skip(4)) return std::nullopt;
        if (*type == kInteger) {
            const auto value = fields.number(4);
            if (!value) return std::nullopt;
            // The unsigned field is read back as signed, so a negative setting falls below 1 and
            // is refused.
            const auto scale = static_cast<std::int32_t>(*value);
            if (*name == "Gdk/WindowScalingFactor") {
                // A factor outside 1 to 8 ends the search with nothing instead of going on to
                // later entries.
                if (scale < 1 || scale > 8) return std::nullopt;
                return scale;
            }
        } else if (*type == kString) {
            const auto length = fields.number(4);
            if (!length || !fields.text(*length) || !fields.pad()) return std::nullopt;
        } else if (*type == kColour) {
            // A colour is four 16-bit channels, eight bytes in all.
            if (!fields.skip(8)) return std::nullopt;
        } else {
            // An unknown type has no known length, so the entries after it cannot be found.
            return std::nullopt;
        }
    }
    // Every entry was read and none was the scaling factor.
    return std::nullopt;
}

}  // namespace quillfen::XSizesFormat
