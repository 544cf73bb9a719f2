/*
 * Tests XSizesFormat's two readers. xftDpi reads the Xft.dpi value from the text of the server's
 * resources. windowScale reads Gdk/WindowScalingFactor from the bytes of an XSETTINGS property.
 * SettingsBytes builds those bytes in either byte order through chained calls, each of which
 * appends one setting and bumps the count. done() then inserts the 4-byte count at offset 8, after
 * the byte-order byte, three pad bytes and the serial. Because the count is 4 bytes long,
 * inserting it late leaves the 4-byte padding of everything after it intact.
 */
#include "platform/linux/XSizesFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillfen {
namespace {

// An XSETTINGS property as a manager writes it, in either byte order.
class SettingsBytes {
public:
    // The first byte is 1 when the most significant byte comes first and 0 when it comes last. It
    // is followed by three pad bytes and a serial of 7.
    explicit SettingsBytes(bool bigEndian) : big_(bigEndian) {
        bytes_.push_back(bigEndian ? 1 : 0);
        bytes_.append(3, '\0');
        number(7, 4);
    }
    // The cast keeps a negative value's two's-complement bits, so -1 is written as four 0xff
    // bytes.
    SettingsBytes& integer(const std::string& name, std::int32_t value) {
        head(0, name);
        number(static_cast<std::uint32_t>(value), 4);
        ++count_;
        return *this;
    }
    // Padded after the value: "Adwaita" is 7 bytes and gets 1 pad byte.
    SettingsBytes& text(const std::string& name, const std::string& value) {
        head(1, name);
        number(static_cast<std::uint32_t>(value.size()), 4);
        bytes_ += value;
        pad();
        ++count_;
        return *this;
    }
    // Eight filler bytes, which no test reads.
    SettingsBytes& colour(const std::string& name) {
        head(2, name);
        bytes_.append(8, '\x7f');
        ++count_;
        return *this;
    }
    // A non-zero `claimed` replaces the real count. For example, done(5) after one setting claims
    // five. Since zero means the real count, a claimed count of zero cannot be written.
    std::string done(std::uint32_t claimed = 0) const {
        std::string whole = bytes_;
        std::string count;
        const std::uint32_t n = claimed != 0 ? claimed : count_;
        for (int i = 0; i < 4; ++i) {
            // For the most significant byte first, i = 0 shifts by 24, so the high byte leads.
            const int shift = big_ ? (3 - i) * 8 : i * 8;
            count.push_back(static_cast<char>((n >> shift) & 0xff));
        }
        return whole.insert(8, count);
    }

private:
    // Writes the type, a pad byte, a 2-byte name length, the name padded to 4 bytes, and a
    // last-change serial of 1. For "Xft/DPI" that comes to 4 + 7 + 1 + 4 = 16 bytes.
    void head(std::uint8_t type, const std::string& name) {
        bytes_.push_back(static_cast<char>(type));
        bytes_.push_back('\0');
        number(static_cast<std::uint32_t>(name.size()), 2);
        bytes_ += name;
        pad();
        number(1, 4);
    }
    void number(std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = big_ ? (width - 1 - i) * 8 : i * 8;
            bytes_.push_back(static_cast<char>((value >> shift) & 0xff));
        }
    }
    // Pads bytes_ as it stands, before the count is inserted. This is still right because the
    // 4-byte count does not change the length modulo 4.
    void pad() { bytes_.append((4 - bytes_.size() % 4) % 4, '\0'); }

    bool big_;
    std::string bytes_;
    std::uint32_t count_ = 0;
};

// The last Xft.dpi wins: 96 and then 144 reads 144. Zero, 100000, trailing units and a wildcard
// *dpi all read nothing.
TEST(XSizesFormat, ReadsXftDpiAsTheServersResourcesHoldIt) {
    const struct {
        const char* resources;
        std::optional<double> dpi;
    } cases[] = {
        {"Xft.dpi:\t144\n", 144},
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
        {"Xft.dpi: 120.5", 120.5},
        {"Xft.dpi:\t96\nXft.dpi:\t144\n", 144},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xft.dpi:\t144px\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t100000\n", std::nullopt},
        {"*dpi:\t144\n", std::nullopt},
        {"Xft.dpi\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resources);
        EXPECT_EQ(XSizesFormat::xftDpi(c.resources), c.dpi);
    }
}

TEST(XSizesFormat, FindsTheWindowScaleAmongTheManagersSettingsInEitherByteOrder) {
    // Every case is built and checked in both byte orders.
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "most significant byte first" : "least significant byte first");
        const struct {
            const char* name;
            std::string bytes;
            std::optional<int> scale;
        } cases[] = {
            {"GNOME's settings daemon at 2x",
             SettingsBytes(big)
                 .text("Gtk/FontName", "Cantarell 11")
                 .colour("Gtk/ColorScheme")
                 .integer("Xft/DPI", 196608)
                 .integer("Gdk/WindowScalingFactor", 2)
                 .integer("Gdk/UnscaledDPI", 98304)
                 .done(),
             2},
            {"no window scale",
             SettingsBytes(big).integer("Xft/DPI", 98304).text("Net/ThemeName", "Adwaita").done(),
             std::nullopt},
            {"a scale out of reason", SettingsBytes(big).integer("Gdk/WindowScalingFactor", 0).done(),
             std::nullopt},
            {"more settings claimed than held", SettingsBytes(big).text("Net/ThemeName", "Adwaita").done(5),
             std::nullopt},
            {"cut inside a setting",
             SettingsBytes(big)
                 .text("Net/ThemeName", "Adwaita")
                 .integer("Gdk/WindowScalingFactor", 2)
                 .done()
                 .substr(0, 40),
             std::nullopt},
            {"nothing", std::string(), std::nullopt},
        };
        // "cut inside a setting" keeps 40 bytes: a 12-byte header, then 4 + 16 + 4 bytes for the
        // text setting's head, then its 4-byte length. The cut therefore ends just before
        // "Adwaita" itself.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(XSizesFormat::windowScale(c.bytes), c.scale);
        }
    }
}

}  // namespace
}  // namespace quillfen
