#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <memory>

#include "UI/DayRhythmStrip.h"
#include "UI/InspectModel.h"
#include "UI/InspectView.h"
#include "UI/LivingWindowView.h"
#include "UI/MirrorModel.h"
#include "UI/MirrorPanel.h"
#include "UI/OnboardingScreen.h"
#include "UI/PanelView.h"
#include "UI/Render.h"
#include "UI/SettingsView.h"
#include "WindowChrome.h"
#include "support/FixedClock.h"
#include "support/QtTestSupport.h"
#include "support/ScopedLook.h"
#include "support/SteppedMotion.h"
#include "support/TextFits.h"

namespace quillfen {
namespace {

// Named apart from the panel test's ask(): a unity build may compile the two as one file.
NudgeCopy askWith(std::string one, std::string two, MoveLabel move = MoveLabel::stepOutside) {
    NudgeCopy n;
    n.panelLineOne = std::move(one);
    n.panelLineTwo = std::move(two);
    n.primaryButton = "Step outside";
    n.dismissButton = "Not now";
    n.moveLabel = move;
    return n;
}

struct ViewScene {
    test::SteppedMotion motion;
    PanelModel panel;
    SettingsModel settings;
    std::unique_ptr<QWidget> view;

    void openPanel(std::optional<NudgeCopy> nudge) {
        PanelMirror mirror;
        mirror.makeStrip = [](QWidget* parent) { return new QWidget(parent); };
        view = std::make_unique<PanelView>(panel, mirror, WindowPresence{}, nullptr, motion.driver);
        panel.setNudge(std::move(nudge));
        if (panel.nudge()) panel.setAskPhase(AskPhase::expanding);
    }
    void openSettings() { view = std::make_unique<SettingsView>(settings, nullptr, motion.driver); }
    void openFirstStart(OnboardingBeat beat) {
        view = std::make_unique<OnboardingScreen>(
            std::make_unique<OnboardingModel>(beat, OnboardingModel::Entry::firstRun, clock), nullptr,
            motion.driver);
    }
    void openRhythm() {
        view = std::make_unique<MirrorPanel>(mirror, inspect, MirrorPanel::Actions{[] {}, [] {}, [] {}},
                                             clock, nullptr, motion.driver);
    }

    void openRhythmWhileItMaySpeak() { view = std::make_unique<InspectView>(inspect, clock); }

    test::FixedClock clock{test::at("2026-03-04T15:20:00Z")};
    InspectModel inspect{test::at("2026-03-04T15:20:00Z")};
    MirrorModel mirror;
};

// Run once as it is and once more by CTest at twice the scale, each with the text as drawn and as
// the desktop's Large Text makes it: the views are shown as windows, sized by nothing but
// themselves, as a person would see them.
TEST(TextFit, ThePanelAndTheSettingsClipNoTextInAnyCondition) {
    const std::string wrapping = "Third long afternoon this week.";
    const std::pair<const char*, std::function<void(ViewScene&)>> cases[] = {
        {"calm panel", [](ViewScene& s) { s.openPanel(std::nullopt); }},
        {"observe-only panel",
         [](ViewScene& s) {
             s.panel.setObserveOnly(true);
             s.openPanel(std::nullopt);
         }},
        {"one-line ask", [](ViewScene& s) { s.openPanel(askWith("Two hours straight.", "")); }},
        {"wrapping two-line ask",
         [&](ViewScene& s) { s.openPanel(askWith(wrapping, "Step outside for five.")); }},
        {"static render",
         [&](ViewScene& s) {
             s.panel.setStaticRender(true);
             s.openPanel(askWith(wrapping, "Step outside for five."));
         }},
        {"grounding mid-way",
         [&](ViewScene& s) {
             s.openPanel(askWith(wrapping, "", MoveLabel::breath));
             s.panel.setActiveIntervention(InPanelInterventionKind::grounding543);
             s.view->show();
             while (s.motion.seconds < 20)
                 s.motion.advance(0.5);
         }},
        {"fresh settings", [](ViewScene& s) { s.openSettings(); }},
        {"approval pending, face installed",
         [](ViewScene& s) {
             s.settings.setLoginItemNote(std::string(SettingsModel::kApprovalNote));
             s.settings.setStatuslineInstalled(true);
             s.settings.setBuildLabel("0.9.0 (a1b2c3d)");
             s.openSettings();
         }},
        {"a login switch that cannot take effect",
         [](ViewScene& s) {
             s.settings.setLoginRefusal(
                 "Not started at login: others may change /srv/margarethe.vandersloot (its "
                 "group familyshare may write it). Install Quillfen in a folder only you and "
                 "the system may change, such as ~/.local, to allow it.");
             s.openSettings();
         }},
        {"the rhythm window", [](ViewScene& s) { s.openRhythm(); }},
        {"the rhythm window while it may speak", [](ViewScene& s) { s.openRhythmWhileItMaySpeak(); }},
        {"the first start's boundary", [](ViewScene& s) { s.openFirstStart(OnboardingBeat::boundary); }},
        {"the first start's optional context",
         [](ViewScene& s) { s.openFirstStart(OnboardingBeat::optionalContext); }},
        {"the first start's promise", [](ViewScene& s) { s.openFirstStart(OnboardingBeat::promise); }},
        {"every sub-line at its longest",
         [](ViewScene& s) {
             s.settings.setLoginItemNote(std::string(SettingsModel::kApprovalNote));
             s.settings.setHealthBridgeNote(std::string(SettingsModel::kHealthNotSetUp));
             s.settings.setBuildLabel("0.12.10 (unstamped)");
             s.openSettings();
         }},
    };
    for (const double text : {1.0, 1.5}) {
        test::ScopedLook look({text, false});
        for (const auto& [name, open] : cases) {
            SCOPED_TRACE(std::string(name) + " with text at " + std::to_string(text));
            ViewScene scene;
            open(scene);
            scene.view->show();
            QApplication::processEvents();
            EXPECT_EQ(test::clippedTexts(scene.view.get()), std::vector<std::string>{});
        }
    }
}

// The views in the windows they open in, at the windows' own sizes: at the desktop's Large Text
// nothing is cut, runs past its column, or hides past the window's width behind a scroll bar. The
// panel's demonstration window shows its nudge, its sentence at its longest; the first start's
// note lays its chips out in its column.
TEST(TextFit, TheWindowsHoldTheirViewsWholeAtTheirOwnWidthAtAnyTextSize) {
    NudgeCopy demo = askWith("Three hours at the screen, no real break.", "It\u2019s clear out, around 14\u00b0.");
    const std::pair<const char*, std::function<QWidget*(ViewScene&)>> windows[] = {
        {"the nudge's demonstration",
         [&](ViewScene& s) {
             s.panel.setNudge(demo);
             s.panel.setAskPhase(AskPhase::expanding);
             return makeWindow(new PanelView(s.panel, std::nullopt, WindowPresence{300, 250, 1.0}, nullptr,
                                             s.motion.driver),
                               WindowChrome::nudgeDemo());
         }},
        {"the first start's note",
         [](ViewScene& s) {
             return makeWindow(new OnboardingScreen(std::make_unique<OnboardingModel>(
                                                        OnboardingBeat::promise, OnboardingModel::Entry::firstRun,
                                                        s.clock),
                                                    nullptr, s.motion.driver),
                               WindowChrome::onboarding());
         }},
        {"the settings", [](ViewScene& s) { return makeWindow(new SettingsView(s.settings, nullptr, s.motion.driver), WindowChrome::settings()); }},
    };
    for (const double text : {1.0, 1.5}) {
        test::ScopedLook look({text, false});
        for (const auto& [name, open] : windows) {
            SCOPED_TRACE(std::string(name) + " with text at " + std::to_string(text));
            ViewScene scene;
            std::unique_ptr<QWidget> window(open(scene));
            // As the windows' slot fits them to the screen they open on.
            fitToScreen(*window, true);
            window->show();
            // Past every reveal: the panel's ask takes some ten seconds.
            for (int step = 0; step < 30; ++step)
                scene.motion.advance(0.5);
            QApplication::processEvents();
            EXPECT_EQ(test::clippedTexts(window.get()), std::vector<std::string>{});
            EXPECT_EQ(test::textsPastTheirRoom(window.get()), std::vector<std::string>{});
            const auto* scroll = window->findChild<QScrollArea*>("windowScroll");
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        }
    }
}

// The hours under the day's strip are drawn by its axis itself: at any text size the axis is tall
// enough that nothing of them falls below it, where the next row would cut their descenders off.
TEST(TextFit, TheDaysHoursStandWholeUnderTheStripAtAnyTextSize) {
    RhythmStrip strip;
    strip.dayStartHour = 6;
    strip.dayEndHour = 22;
    for (const double text : {1.0, 1.5, 2.5}) {
        SCOPED_TRACE(text);
        test::ScopedLook look({text, false});
        DayAxis axis(strip);
        axis.resize(520, axis.height());
        QImage drawn(axis.width(), axis.height() * 4, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            paintDayAxis(painter, QRectF(axis.rect()), strip);
        }
        int inkBelow = 0;
        for (int y = axis.height(); y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inkBelow += qAlpha(drawn.pixel(x, y)) > 0;
        EXPECT_EQ(inkBelow, 0) << "the axis is " << axis.height() << " pixels tall";
    }
}

// The desktop pane draws its own words. Laid out at one text size and then at the next in one
// process, as the desktop's Large Text builds it again, its words stay on their bubble, and its
// stone and bubble inside the window it is given, whatever the week makes of the stone.
TEST(TextFit, TheDesktopPaneHoldsItsTwoLinesOnTheBubbleAndItsStackInsideItsWindow) {
    const QString line =
        QStringLiteral("A long afternoon without a pause: the stone would walk with you for a while.");
    const struct {
        const char* name;
        double score;
        bool aggravated;
    } panes[] = {{"quiet", 0, false}, {"full and calm", 1, false}, {"aggravated at the top", 1, true}};
    // Room around the window, to see what would be drawn outside it.
    constexpr qreal kRoom = 60;
    constexpr qreal kScale = 2;
    // Above the shadows' darkest: whatever is more opaque is the stone, the bubble or a word.
    constexpr int kShadowAlpha = 51;
    const auto onPaper = [](QRgb pixel) {
        const QColor paper = Theme::paper();
        return qAlpha(pixel) == 255 && std::abs(qRed(pixel) - paper.red()) <= 2 &&
               std::abs(qGreen(pixel) - paper.green()) <= 2 && std::abs(qBlue(pixel) - paper.blue()) <= 2;
    };
    for (const double text : {1.0, 1.5}) {
        test::ScopedLook look({text, false});
        for (const auto& c : panes) {
            SCOPED_TRACE(std::string(c.name) + " with text at " + std::to_string(text));
            test::SteppedMotion motion;
            LivingWindowModel model(StoneIdentity::fallback());
            model.setScore(c.score);
            model.setAggravated(c.aggravated);
            model.setCeilingLine(line);
            LivingWindowView view(model, {}, nullptr, motion.driver);
            const auto geometry = LivingWindow::geometry(c.score, c.aggravated);
            const QRectF screen(0, 0, 1920, 1080);
            const QRectF placed = livingPaneFrame(geometry, screen);
            EXPECT_EQ(placed.bottomRight(), screen.bottomRight() - QPointF(geometry.right, geometry.bottom));
            const QSizeF windowSize = placed.size();
            const QRectF window(QPointF(kRoom, kRoom), windowSize);
            LivingPaneState state = view.state();
            // The fit is the same at any opacity; at full opacity the bubble reads as paper.
            state.opacity = 1;
            // At the top of a breath.
            state.being.breathScale = 1.015;
            const auto render = [&](const LivingPaneState& s) {
                return renderToImage(windowSize + QSizeF(2 * kRoom, 2 * kRoom), kScale,
                                     [&](QPainter& p, const QRectF&) { paintLivingPane(p, window, s); });
            };
            const QImage drawn = render(state);
            LivingPaneState unworded = state;
            unworded.lineInk = Theme::paper();
            const QImage bare = render(unworded);

            const QRect inside = QRectF(window.topLeft() * kScale, window.size() * kScale).toAlignedRect();
            int outside = 0, words = 0, wordsOffTheBubble = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb pixel = drawn.pixel(x, y);
                    if (!inside.contains(x, y) && qAlpha(pixel) > kShadowAlpha) ++outside;
                    if (pixel == bare.pixel(x, y)) continue;
                    ++words;
                    if (!onPaper(bare.pixel(x, y))) ++wordsOffTheBubble;
                }
            }
            EXPECT_GT(words, 0);
            EXPECT_EQ(wordsOffTheBubble, 0) << "of " << words;
            EXPECT_EQ(outside, 0);
        }
    }
}

}  // namespace
}  // namespace quillfen
