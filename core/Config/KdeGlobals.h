#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillfen {

// What KDE's own settings file, kdeglobals, says of the two wishes read here: whether animations
// are off (System Settings' animation speed at "Instant") and the general font, whose size is the
// text size the person chose. Plasma's settings portal hands both on too, but Plasma 6.3's neither
// tells of a change to the animation speed nor answers the portal's own reduced-motion, so a window
// open while the person turned animations off would go on moving: the file is what KDE writes.
struct KdeGlobals {
    // [KDE] AnimationDurationFactor: 0 is instant, that is no animation. KDE's default, 1, where
    // the entry is missing or holds no number of reason (as KDE's own reading takes it).
    double animationDurationFactor = 1;
    // [General] font, as Qt writes a font's description ("Noto Sans,10,-1,5,400,0,0,0,0,0").
    std::optional<std::string> generalFont;

    bool operator==(const KdeGlobals&) const = default;

    bool reduceMotion() const { return animationDurationFactor == 0; }
    // The general font's size against Plasma's default of 10 points; nothing where the file names
    // no font or one without a size in points within reason (5 to 30).
    std::optional<double> textScale() const;

    // The file's text in KConfig's format: "[Group]" lines (a group may carry flags, "[KDE][$i]";
    // "[A][B]" is a group within a group), "key=value" lines (a key may carry flags,
    // "font[$i]=", or a language, "Name[de]=", which is another entry), "#" comments, and
    // backslash escapes in names and values (\s, \t, \n, \r, \\, \xHH). Of two entries of a key
    // the later counts, as in KConfig; a key marked deleted ([$d]) is as if missing.
    static KdeGlobals parse(std::string_view text);

    // A font description's size in points, against Plasma's default of 10; nothing where its
    // second field is no size in points within reason (a size in pixels has -1 there).
    static std::optional<double> fontTextScale(std::string_view font);
    // An animation factor as kdeglobals writes it ("0", "0.5"); nothing where it is no finite,
    // non-negative number.
    static std::optional<double> factorFrom(std::string_view text);
};

// Far beyond any kdeglobals (tens of kilobytes with every colour scheme in it): a larger file is
// refused rather than read.
inline constexpr std::size_t kMostKdeGlobalsBytes = 1 << 20;

// $XDG_CONFIG_HOME/kdeglobals (by default ~/.config/kdeglobals).
std::filesystem::path kdeGlobalsFile();

// The file read as any file in the home is (SafeFile): found one name at a time, through the
// user's own links only, never blocking on a pipe, at most kMostKdeGlobalsBytes. Nothing when it
// is missing or refused; a refusal is one line in the system log, once a run.
std::optional<KdeGlobals> readKdeGlobals(const std::filesystem::path& file);

// Whether the session is KDE's: XDG_CURRENT_DESKTOP, a list separated by colons, names KDE.
bool isKdeSession(std::string_view currentDesktop);

}  // namespace quillfen
