#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include <QAbstractButton>
#include <QLabel>

#include <cmath>
#include <memory>

#include "UI/DevInspectView.h"
#include "UI/ExactText.h"
#include "UI/InspectModel.h"
#include "UI/InspectView.h"
#include "UI/LivingWindowView.h"
#include "UI/MirrorModel.h"
#include "UI/MirrorPanel.h"
#include "UI/MossToggle.h"
#include "UI/OnboardingScreen.h"
#include "UI/PanelModel.h"
#include "UI/PanelView.h"
#include "UI/Render.h"
#include "UI/SettingsModel.h"
#include "UI/SettingsView.h"
#include "UI/TextBlock.h"
#include "UI/Theme.h"
#include "support/FixedClock.h"
#include "support/QtTestSupport.h"
#include "support/ScopedLook.h"
#include "support/SteppedMotion.h"
#include "support/WidgetTree.h"

namespace quillfen {
namespace {

const QString kLine = QStringLiteral("Rarely Balanced Off Settings Quit 0123456789");

// How wide a drawing is inked, in device pixels.
int inkedWidth(const QImage& image) {
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left + 1;
}

// A size with half a pixel keeps it wherever the views draw their own text: at twice the scale,
// as the render hooks and a HiDPI screen draw, 14.5 is 29 device pixels, as wide as 29 at one.
TEST(Theme, HalfPixelTypeSizesDrawAtTheirOwnSize) {
    const std::pair<const char*, std::function<QImage(const QFont&, qreal)>> ways[] = {
        {"text block",
         [](const QFont& font, qreal scale) {
             return renderToImage({900, 60}, scale, [&](QPainter& p, const QRectF& box) {
                 paintTextBlock(p, box, {{{kLine, std::nullopt, false}}, font, Qt::black});
             });
         }},
        {"label",
         [](const QFont& font, qreal scale) {
             ExactLabel label(kLine);
             label.setFont(font);
             QPalette ground = label.palette();
             ground.setColor(QPalette::Window, Qt::transparent);
             label.setPalette(ground);
             label.resize(900, 60);
             return renderWidget(label, scale);
         }},
    };
    for (const double size : {9.5, 10.5, 11.5, 12.5, 13.5, 14.5, 15.5}) {
        EXPECT_EQ(Theme::pixelSize(Theme::sans(size)), size);
        for (const auto& [way, draw] : ways) {
            const int atTwice = inkedWidth(draw(Theme::sans(size), 2));
            const int doubled = inkedWidth(draw(Theme::sans(2 * size), 1));
            EXPECT_NEAR(atTwice, doubled, 1) << way << " " << size;
        }
    }
}

// The contrast of two colours as the web's accessibility guidelines reckon it, 1 to 21.
double contrast(QColor a, QColor b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One thing a view shows a person: a text, a control, or both (a button's label).
struct Shown {
    std::string name;
    bool text = false;
    bool control = false;
    // The most any of its pixels stands out from the ground at its corner.
    double contrast = 0;
};

bool showsText(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty();
    if (const auto* block = qobject_cast<const TextBlock*>(w)) return !block->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return !button->text().isEmpty();
    return false;
}

// The colour a widget stands on: that of the nearest of it and its ancestors that fills its
// background, or the windows' paper.
QColor groundOf(const QWidget* w) {
    for (; w != nullptr; w = w->parentWidget())
        if (w->autoFillBackground()) return w->palette().color(w->backgroundRole());
    return Theme::paper();
}

// Every text and control the view shows, each drawn on its ground as a 2x screen draws it, where a
// stroke of text is wide enough to reach its own colour.
std::vector<Shown> measured(QWidget& view) {
    std::vector<Shown> shown;
    for (QWidget* w : view.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&view) || w->width() <= 0 || w->height() <= 0) continue;
        Shown s;
        s.text = showsText(w);
        s.control = qobject_cast<QAbstractButton*>(w) != nullptr && w->isEnabled();
        if (!s.text && !s.control) continue;
        s.name =
            (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
                .toStdString();
        const QColor ground = groundOf(w);
        const QImage image = renderWidget(*w, 2, ground).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                s.contrast = std::max(s.contrast, contrast(image.pixelColor(x, y), ground));
        shown.push_back(s);
    }
    return shown;
}

struct Views {
    test::SteppedMotion motion;
    test::FixedClock clock{test::at("2026-03-04T15:20:00Z")};
    SettingsModel settings;
    InspectModel inspect{test::at("2026-03-04T15:20:00Z")};
    MirrorModel mirror;
    PanelModel calm, nudge;

    // Each window's content as it opens, the first start at each of its steps.
    std::vector<std::pair<std::string, std::unique_ptr<QWidget>>> all() {
        std::vector<std::pair<std::string, std::unique_ptr<QWidget>>> views;
        views.emplace_back("settings", std::make_unique<SettingsView>(settings, nullptr, motion.driver));
        MirrorPanel::Actions actions{[] {}, [] {}, [] {}};
        views.emplace_back("rhythm window", std::make_unique<MirrorPanel>(mirror, inspect, actions, clock,
                                                                          nullptr, motion.driver));
        views.emplace_back("rhythm window, speaking", std::make_unique<InspectView>(inspect, clock));
        views.emplace_back("developer's window", std::make_unique<DevInspectView>(inspect, clock));
        views.emplace_back("calm panel", std::make_unique<PanelView>(calm, std::nullopt, WindowPresence{},
                                                                     nullptr, motion.driver));
        NudgeCopy copy;
        copy.panelLineOne = "The work is still moving.";
        copy.panelLineTwo = "Five minutes outside?";
        copy.primaryButton = "Step outside";
        copy.dismissButton = "Not now";
        nudge.setNudge(copy);
        nudge.setAskPhase(AskPhase::expanding);
        views.emplace_back(
            "panel with a nudge",
            std::make_unique<PanelView>(nudge, std::nullopt, WindowPresence{}, nullptr, motion.driver));
        for (const OnboardingBeat beat : kAllOnboardingBeats) {
            auto model = std::make_unique<OnboardingModel>(beat, OnboardingModel::Entry::firstRun, clock);
            views.emplace_back("first start, step " + std::to_string(static_cast<int>(beat)),
                               std::make_unique<OnboardingScreen>(std::move(model), nullptr, motion.driver));
        }
        return views;
    }
};

// Whatever the desktop asks, a control shows as one: its edge or its label at 3:1 against the
// ground. Asked for high contrast, every text stands at 4.5:1 too.
TEST(Theme, EveryControlShowsAtThreeToOneAndAtHighContrastEveryTextAtFourAndAHalf) {
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "high contrast" : "normal contrast");
        test::ScopedLook look({1, high});
        Views views;
        for (auto& [window, view] : views.all()) {
            SCOPED_TRACE(window);
            // Past every reveal: the panel's ask takes some ten seconds.
            test::settle(*view, view->sizeHint().width(), std::max(view->sizeHint().height(), 420));
            for (int step = 0; step < 30; ++step)
                views.motion.advance(0.5);
            test::settle();
            const std::vector<Shown> shown = measured(*view);
            EXPECT_FALSE(shown.empty());
            for (const Shown& s : shown) {
                if (s.control) {
                    EXPECT_GE(s.contrast, 3.0) << s.name;
                }
                if (high && s.text) {
                    EXPECT_GE(s.contrast, 4.5) << s.name;
                }
            }
        }
    }
}

// The longest run of pixels along one row that stand at 3:1 or more against `ground`.
int longestLineAtThreeToOne(const QImage& image, const QColor& ground) {
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = contrast(image.pixelColor(x, y), ground) >= 3.0 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// Asked for high contrast, the panel's chosen frequency shows as chosen by more than its ink: a
// line under the word, unbroken along most of it, at 3:1 against the paper, which no other
// choice has. The normal look marks it by its weight and ink alone.
TEST(Theme, AtHighContrastThePanelsChosenFrequencyIsUnderlinedAtThreeToOne) {
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "high contrast" : "normal contrast");
        test::ScopedLook look({1, high});
        test::SteppedMotion motion;
        PanelModel model;
        PanelView panel(model, std::nullopt, WindowPresence{}, nullptr, motion.driver);
        test::settle(panel, panel.sizeHint().width(), panel.sizeHint().height());
        for (const NudgeFrequency chosen : kAllNudgeFrequencies) {
            model.setFrequency(chosen);
            test::settle();
            for (const NudgeFrequency f : kAllNudgeFrequencies) {
                const std::string name = std::string(toString(f)) + "Button";
                QWidget* button = test::child(panel, name.c_str());
                ASSERT_NE(button, nullptr);
                const QImage image =
                    renderWidget(*button, 2, Theme::paper()).convertToFormat(QImage::Format_RGB32);
                const bool underlined =
                    longestLineAtThreeToOne(image, Theme::paper()) >= image.width() * 3 / 4;
                EXPECT_EQ(underlined, high && f == chosen)
                    << name << " with " << toString(chosen) << " chosen";
            }
        }
    }
}

TEST(Theme, TheOffSwitchsEdgeStandsAtThreeToOneOnPaperAndOnItsTrack) {
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "high contrast" : "normal contrast");
        test::ScopedLook look({1, high});
        const QImage off =
            renderToImage(
                {38, 22}, 2, [](QPainter& p, const QRectF& box) { paintMossToggle(p, box, {0}); },
                Theme::paper())
                .convertToFormat(QImage::Format_RGB32);
        // The edge's middle on the top side, between the paper above and the track below.
        const int x = 38, top = 1;
        EXPECT_GE(contrast(off.pixelColor(x, top), Theme::paper()), 3.0);
        EXPECT_GE(contrast(off.pixelColor(x, top), Theme::field()), 3.0);
    }
}

// The desktop pane stands on the person's wallpaper, and a photograph puts light and dark behind
// one bubble. Asked for high contrast, the pane's words where the wallpaper is lightest stand at
// 4.5:1 against its bubble where it is darkest, for the quietest week and an aggravated one at
// the low of its pulse.
TEST(Theme, AtHighContrastTheDesktopPanesWordsStandAtFourAndAHalfOnItsBubbleOverAnyWallpaper) {
    test::ScopedLook look({1, true});
    const QColor wallpapers[] = {Qt::white, QColor::fromRgb(24, 26, 30)};
    const struct {
        const char* name;
        double score;
        bool aggravated;
    } panes[] = {{"quiet", 0, false}, {"aggravated", 1, true}};
    for (const auto& c : panes) {
        SCOPED_TRACE(c.name);
        test::SteppedMotion motion;
        LivingWindowModel model(StoneIdentity::fallback());
        model.setScore(c.score);
        model.setAggravated(c.aggravated);
        model.setCeilingLine(QStringLiteral("Three long afternoons this week."));
        LivingWindowView view(model, {}, nullptr, motion.driver);
        view.resize(view.sizeHint());
        view.show();
        // Where a pulse would be at its low.
        motion.advance(0.6);
        const LivingPaneState state = view.state();
        LivingPaneState unworded = state;
        unworded.lineInk = Theme::paper();
        // Over each wallpaper: the words' pixel that stands out most from the bubble, and the
        // bubble under it.
        std::vector<std::pair<QColor, QColor>> inkOnBubble;
        for (const QColor& wallpaper : wallpapers) {
            const auto render = [&](const LivingPaneState& s) {
                return renderToImage(
                           view.size(), 2,
                           [&](QPainter& p, const QRectF& box) { paintLivingPane(p, box, s); }, wallpaper)
                    .convertToFormat(QImage::Format_RGB32);
            };
            const QImage drawn = render(state), bare = render(unworded);
            double most = 0;
            std::pair<QColor, QColor> inked;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (const double stands = contrast(drawn.pixelColor(x, y), bare.pixelColor(x, y));
                        stands > most) {
                        most = stands;
                        inked = {drawn.pixelColor(x, y), bare.pixelColor(x, y)};
                    }
            inkOnBubble.push_back(inked);
        }
        for (std::size_t words = 0; words < std::size(wallpapers); ++words)
            for (std::size_t bubble = 0; bubble < std::size(wallpapers); ++bubble)
                EXPECT_GE(contrast(inkOnBubble[words].first, inkOnBubble[bubble].second), 4.5)
                    << "words over " << wallpapers[words].name().toStdString() << ", bubble over "
                    << wallpapers[bubble].name().toStdString();
        view.hide();
    }
}

}  // namespace
}  // namespace quillfen
