/*
 * Tests for the panel view drive a PanelModel through its setters and the view's own buttons, then
 * read back what the view shows. The Panel fixture builds a view over a model with a stepped
 * motion driver, so animation time moves only when a test calls to() or advances the driver, and
 * settle() pumps events and re-lays out the view between steps. shown() flattens every visible
 * label and button into ordered "name: text" strings that tables of cases compare whole.
 * wireLikeTheShell installs model callbacks that close an ask the way the shell does, so tests can
 * follow an ask from expanding through dismissing to settled.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>

#include "UI/AskExpand.h"
#include "UI/GroundingView.h"
#include "UI/PanelView.h"
#include "UI/ParagraphLabel.h"
#include "UI/PlainTextButton.h"
#include "UI/StoneBeing.h"
#include "UI/Theme.h"
#include "support/QtTestSupport.h"
#include "support/SteppedMotion.h"

namespace quillfen {
namespace {

// The notification title and panel meta get text that no expected screen lists, so a shown()
// comparison fails if the panel ever draws them. An empty second line makes a one-beat ask. The
// fixed button words match the "primaryButton: Step outside" and "dismissButton: Not now" entries
// the cases expect.
NudgeCopy ask(std::string one, std::string two = {}, std::optional<MoveLabel> move = MoveLabel::stepOutside) {
    NudgeCopy n;
    n.notificationTitle = "not shown";
    n.panelMeta = "not shown either";
    n.panelLineOne = std::move(one);
    n.panelLineTwo = std::move(two);
    n.primaryButton = "Step outside";
    n.dismissButton = "Not now";
    n.moveLabel = move;
    return n;
}

// The view is declared last, so it is built after, and destroyed before, the model and motion
// driver it is constructed from.
struct Panel {
    test::SteppedMotion motion;
    PanelModel model;
    std::unique_ptr<PanelView> view;

    // No parent widget and a default WindowPresence. The optional mirror lets a test give the
    // panel a strip and a face source.
    explicit Panel(std::optional<PanelMirror> mirror = std::nullopt) {
        view = std::make_unique<PanelView>(model, std::move(mirror), WindowPresence{}, nullptr, motion.driver);
        view->show();
        settle();
    }
    // The sizeHint resize makes the view's geometry follow its current content, which the wrap and
    // layout checks measure. The second processEvents lets the layout that resize triggers run
    // before anything is read.
    void settle() {
        QApplication::processEvents();
        // What the panel let go of goes when the event loop next turns.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view->resize(view->sizeHint());
        QApplication::processEvents();
    }
    // Takes an absolute time, not a step: at 12 s, to(12.5) advances the driver by 0.5 s.
    void to(double t) {
        motion.advance(t - motion.seconds);
        settle();
    }
    template <typename T = QWidget>
    T* find(const char* name) const {
        return view->findChild<T*>(name);
    }
    // Every text on screen, top to bottom and left to right, as "name: text".
    std::vector<std::string> shown() const {
        // Only visible ParagraphLabel and PlainTextButton widgets count; any other widget is
        // skipped.
        std::vector<std::pair<QPoint, std::string>> found;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            QString text;
            if (auto* label = qobject_cast<ParagraphLabel*>(w)) text = label->text();
            else if (auto* button = qobject_cast<PlainTextButton*>(w)) text = button->text();
            else continue;
            // Positions are mapped into the view's coordinates, so widgets nested in different
            // containers are ordered against each other.
            QPoint at = w->mapTo(view.get(), QPoint(0, 0));
            found.emplace_back(QPoint(at.x(), at.y()), (w->objectName() + ": " + text).toStdString());
        }
        // Sorted by top edge first and by left edge only on a tie, so two buttons on one row read
        // left to right.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        std::vector<std::string> texts;
        for (auto& [at, text] : found) texts.push_back(text);
        return texts;
    }
};

// The footer of a panel that can nudge: three frequency choices, then Settings and Quit.
const std::vector<std::string> kFooter = {"quietButton: Rarely", "balancedButton: Balanced", "offButton: Off",
                                          "settingsButton: Settings", "quitButton: Quit"};
// In observe-only mode the expected footer drops the frequency buttons and keeps only Settings and
// Quit.
const std::vector<std::string> kObservingFooter = {"settingsButton: Settings", "quitButton: Quit"};

// Takes the left vector by value and appends to that copy, so a case's own lines joined with a
// shared footer leave the footer unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PanelView, ShowsWhatEachConditionCallsFor) {
    struct Case {
        const char* name;
        bool observeOnly;
        std::optional<NudgeCopy> nudge;
        bool grounding;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"calm", false, std::nullopt, false,
         std::vector<std::string>{"headline: Nothing worth saying today.",
                                  "subline: I’ll speak up when a day earns it.", "inspectButton: What I’m seeing",
                                  "previewButton: Show me a nudge", "changeNoteButton: Change my note"} +
             kFooter},
        {"calm, observe-only", true, std::nullopt, false,
         std::vector<std::string>{"headline: This morning so far.", "subline: Two agents ran; no breathers.",
                                  "inspectButton: What I’m seeing"} +
             kObservingFooter},
        {"nudge in two beats", false, ask("Two hours straight.", "Your agent can carry on alone."), false,
         std::vector<std::string>{"panelLineOne: Two hours straight.", "panelLineTwo: Your agent can carry on alone.",
                                  "primaryButton: Step outside", "dismissButton: Not now"} +
             kFooter},
        {"nudge in one beat, observe-only", true, ask("Third long afternoon this week. Step outside for five."),
         false,
         std::vector<std::string>{"panelLineOne: Third long afternoon this week. Step outside for five.",
                                  "primaryButton: Step outside", "dismissButton: Not now"} +
             kObservingFooter},
        {"grounding", false, ask("Third long afternoon.", "", MoveLabel::breath), true,
         std::vector<std::string>{"count: 5", "sense: things you can see", "leaveButton: Enough for now"} + kFooter},
    };
    // Each case runs twice: once with the ask revealed through the AskExpand animation, and once
    // with static render, where no AskExpand is expected at all.
    for (bool staticRender : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (staticRender ? ", static render" : ", revealed"));
            Panel p;
            p.model.setObserveOnly(c.observeOnly);
            p.model.setObserveHeadline("This morning so far.");
            p.model.setObserveStatusLine("Two agents ran; no breathers.");
            p.model.setStaticRender(staticRender);
            p.model.setNudge(c.nudge);
            p.model.setAskVariant(7);
            // Only cases with a nudge move the ask into its expanding phase; calm cases leave the
            // phase untouched.
            if (c.nudge) p.model.setAskPhase(AskPhase::expanding);
            // The grounding case expects the exercise's count, sense and leave button in place of
            // the ask's lines and buttons.
            if (c.grounding) p.model.setActiveIntervention(InPanelInterventionKind::grounding543);
            p.settle();
            EXPECT_EQ(p.shown(), c.shown);
            if (c.nudge) {
                EXPECT_EQ(p.find<AskExpand>("askExpand") != nullptr, !staticRender);
                if (!staticRender) {
                    // The ask's text is already listed by shown() while its AskExpand opacity is
                    // still 0. After advancing to 12 s of driver time, the reveal is expected at
                    // full opacity.
                    EXPECT_EQ(p.find<AskExpand>("askExpand")->visibleOpacity(), 0) << "the reveal starts unseen";
                    p.to(12);
                    EXPECT_EQ(p.find<AskExpand>("askExpand")->visibleOpacity(), 1);
                }
            }
        }
    }
}

TEST(PanelView, SetsEachTextInItsOwnSizeWeightAndColour) {
    struct Look {
        const char* name;
        double pixels;
        QFont::Weight weight;
        QColor colour;
    };
    const Look looks[] = {
        {"headline", 19, QFont::Normal, Theme::ink()},
        {"subline", 13, QFont::Normal, Theme::ink3()},
        {"inspectButton", 14, QFont::Medium, Theme::ink()},
        {"previewButton", 14, QFont::Normal, Theme::quietControl()},
        {"changeNoteButton", 14, QFont::Normal, Theme::quietControl()},
        {"panelLineOne", 20, QFont::Normal, Theme::ink()},
        {"panelLineTwo", 17, QFont::Normal, Theme::ink()},
        {"primaryButton", 15, QFont::Medium, Theme::ink()},
        {"dismissButton", 13, QFont::Normal, Theme::quietControl()},
        {"quietButton", 12.5, QFont::Normal, Theme::quietControl()},
        {"balancedButton", 12.5, QFont::Medium, Theme::ink()},
        {"offButton", 12.5, QFont::Normal, Theme::quietControl()},
        {"settingsButton", 12.5, QFont::Normal, Theme::quietControl()},
        {"quitButton", 12.5, QFont::Normal, Theme::quietControl()},
    };
    // Two panels are needed because the calm-only texts and the ask-only texts never appear in the
    // same panel. Each name is looked up in the calm panel first, then in the nudge panel.
    Panel calm;
    Panel nudge;
    nudge.model.setNudge(ask("One.", "Two."));
    nudge.settle();
    for (const Look& l : looks) {
        SCOPED_TRACE(l.name);
        QWidget* w = calm.find(l.name) ? calm.find(l.name) : nudge.find(l.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Theme::pixelSize(w->font()), l.pixels);
        EXPECT_EQ(w->font().weight(), l.weight);
        // Only the two text classes carry a colour(), so the widget is cast to whichever one it
        // is.
        QColor colour = qobject_cast<ParagraphLabel*>(w) ? qobject_cast<ParagraphLabel*>(w)->colour()
                                                         : qobject_cast<PlainTextButton*>(w)->colour();
        EXPECT_EQ(colour, l.colour);
    }
    EXPECT_TRUE(nudge.find<PlainTextButton>("primaryButton")->underlined());
    EXPECT_EQ(nudge.find<ParagraphLabel>("headline")->lineSpacing(), 4);
}

TEST(PanelView, AFrequencyPressStoresTheChoiceBeforeTellingTheShell) {
    Panel p;
    // Each entry pairs the frequency passed to the callback with the model's frequency at that
    // moment. Equal halves show the model was already updated when the shell was told.
    std::vector<std::pair<NudgeFrequency, NudgeFrequency>> heard;  // (argument, model's value then)
    p.model.onFrequencyChange = [&](NudgeFrequency f) { heard.emplace_back(f, p.model.frequency()); };
    p.find<PlainTextButton>("offButton")->click();
    p.find<PlainTextButton>("quietButton")->click();
    EXPECT_EQ(heard, (std::vector<std::pair<NudgeFrequency, NudgeFrequency>>{
                         {NudgeFrequency::off, NudgeFrequency::off}, {NudgeFrequency::quiet, NudgeFrequency::quiet}}));
    // After Off and then Rarely, the quiet button is drawn in ink and Off is back to normal
    // weight, so the highlight follows the latest choice.
    EXPECT_EQ(p.find<PlainTextButton>("quietButton")->colour(), Theme::ink());
    EXPECT_EQ(p.find<PlainTextButton>("offButton")->font().weight(), QFont::Normal);
}

TEST(PanelView, AnAskAlreadyAnsweredTakesNoSecondAnswerWhileItSinks) {
    Panel p;
    std::vector<std::string> calls;
    p.model.onPrimary = [&] { calls.push_back("primary"); };
    // Like the shell, dismissing moves the ask into its sinking phase.
    p.model.onDismiss = [&] {
        calls.push_back("dismiss");
        p.model.setAskPhase(AskPhase::dismissing);
    };
    p.model.setNudge(ask("Two hours straight."));
    p.model.setAskPhase(AskPhase::expanding);
    p.to(12);
    p.find<PlainTextButton>("dismissButton")->click();
    // Half a second into the sink, both buttons are pressed again. Only the first dismiss may
    // reach the callbacks.
    p.to(12.5);
    p.find<PlainTextButton>("primaryButton")->click();
    p.find<PlainTextButton>("dismissButton")->click();
    EXPECT_EQ(calls, std::vector<std::string>{"dismiss"});
}

// The shell's side of closing an ask, as far as the panel sees it.
void wireLikeTheShell(PanelModel& model, int& settles) {
    // Dismiss only starts the sink. The shell's clearing waits for onAskSettled.
    model.onDismiss = [&model] { model.setAskPhase(AskPhase::dismissing); };
    // Counts settles so tests can tell when, and how often, the panel reports the ask finished.
    // Clearing the nudge, hiding the phase and ending any exercise is what lets the calm body
    // return.
    model.onAskSettled = [&model, &settles] {
        ++settles;
        model.setNudge(std::nullopt);
        model.setAskPhase(AskPhase::hidden);
        model.setActiveIntervention(std::nullopt);
    };
    // Pressing the primary button starts the grounding exercise only when the model's primary step
    // calls for it; any other step does nothing here.
    model.onPrimary = [&model] {
        if (model.primaryStep() == PrimaryStep::startExercise)
            model.setActiveIntervention(InPanelInterventionKind::grounding543);
    };
    // Leaving the exercise ends it and sinks the ask, just as a dismiss would.
    model.onInterventionDone = [&model] {
        model.setActiveIntervention(std::nullopt);
        model.setAskPhase(AskPhase::dismissing);
    };
}

TEST(PanelView, ANewAskArrivingWhileTheLastSinksIsNeitherResetNorCleared) {
    // With reduce motion, the first ask's sink is expected to have settled by 12.4 s; with motion
    // it is still sinking then. Both must end with the second ask shown.
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        Panel p;
        p.view->setReduceMotion(reduce);
        int settles = 0;
        wireLikeTheShell(p.model, settles);
        p.model.setNudge(ask("First."));
        p.model.setAskPhase(AskPhase::expanding);
        p.to(12);
        p.find<PlainTextButton>("dismissButton")->click();
        p.to(12.4);
        EXPECT_EQ(settles, reduce ? 1 : 0);
        p.model.setNudge(ask("Second."));
        p.model.setAskVariant(2);
        p.model.setAskPhase(AskPhase::expanding);
        p.to(14);
        // The settle count has not moved by 14 s, so the first ask's sink did not finish over the
        // second ask. The model and label both still hold "Second.".
        EXPECT_EQ(settles, reduce ? 1 : 0);
        ASSERT_TRUE(p.model.nudge());
        EXPECT_EQ(p.model.nudge()->panelLineOne, "Second.");
        EXPECT_EQ(p.find<ParagraphLabel>("panelLineOne")->text(), "Second.");
        p.to(30);
        EXPECT_EQ(p.find<AskExpand>("askExpand")->visibleOpacity(), 1);
    }
}

TEST(PanelView, APanelReleasedWhileAnAskSinksStillLetsItSettle) {
    Panel p;
    int settles = 0;
    wireLikeTheShell(p.model, settles);
    p.model.setNudge(ask("Two hours straight."));
    p.model.setAskPhase(AskPhase::expanding);
    p.to(12);
    p.find<PlainTextButton>("dismissButton")->click();
    p.to(12.3);
    // The view is released 0.3 s into the sink. The settle callback must still run exactly once,
    // and 5 more seconds of driver time bring no second settle.
    p.view.reset();
    QApplication::processEvents();
    EXPECT_EQ(settles, 1);
    EXPECT_FALSE(p.model.nudge());
    p.motion.advance(5);
    EXPECT_EQ(settles, 1);
}

TEST(PanelView, TheBreathMoveRunsTheExerciseInTheAsksPlaceUntilItIsLeft) {
    Panel p;
    int settles = 0;
    wireLikeTheShell(p.model, settles);
    // A breath move with no second line, so pressing the primary button starts the grounding
    // exercise rather than dismissing.
    p.model.setNudge(ask("Third long afternoon.", "", MoveLabel::breath));
    p.model.setAskPhase(AskPhase::expanding);
    p.to(12);
    p.find<PlainTextButton>("primaryButton")->click();
    p.settle();
    // While the exercise runs in the ask's place, the ask itself stays in its expanding phase.
    EXPECT_EQ(p.model.askPhase(), AskPhase::expanding);
    ASSERT_TRUE(p.find("grounding") && p.find("grounding")->isVisible());
    p.find<PlainTextButton>("leaveButton")->click();
    p.settle();
    EXPECT_EQ(p.model.askPhase(), AskPhase::dismissing);
    EXPECT_EQ(p.find<ParagraphLabel>("panelLineOne")->text(), "Third long afternoon.")
        << "the ask's lines return while it sinks";
    // By 1.1 s after the dismiss at 12 s, the sink has settled once, the calm body is back and the
    // ask's body has been deleted. The deferred deletes flushed in settle() are what make find()
    // return null.
    p.to(12 + 1.1);
    EXPECT_EQ(settles, 1);
    EXPECT_TRUE(p.find("calmBody")->isVisible());
    EXPECT_EQ(p.find("nudgeBody"), nullptr);
}

TEST(PanelView, LinesWrapAndGrowTheBodyAndTheRuleFollowsTheLastLine) {
    Panel p;
    // Static render removes the reveal animation, so every height is final after one settle.
    p.model.setStaticRender(true);
    p.model.setNudge(ask("Short."));
    p.settle();
    // The gap in view pixels from the bottom edge of the upper widget to the top edge of the lower
    // one.
    auto below = [&](const char* upper, const char* lower) {
        QWidget* a = p.find(upper);
        QWidget* b = p.find(lower);
        return b->mapTo(p.view.get(), QPoint(0, 0)).y() - (a->mapTo(p.view.get(), QPoint(0, 0)).y() + a->height());
    };
    EXPECT_EQ(below("panelLineOne", "emberRule"), 20);
    EXPECT_EQ(p.find("body")->height(), 250);
    const int oneLine = p.find("panelLineOne")->height();

    std::string longLine;
    // Twelve copies of a 49-character sentence, far wider than the 300-pixel panel. It must wrap
    // to more than eight times the one-line height.
    for (int i = 0; i < 12; ++i) longLine += "Two hours straight, and the light is going soft. ";
    p.model.setNudge(ask(longLine, "And one more line to follow it."));
    p.settle();
    EXPECT_GT(p.find("panelLineOne")->height(), 8 * oneLine);
    EXPECT_EQ(below("panelLineTwo", "emberRule"), 20);
    EXPECT_GT(p.find("body")->height(), 250);
    // The body grows downward only: the panel keeps its 300-pixel width however long the text
    // gets.
    EXPECT_EQ(p.view->width(), 300);
}

StoneFace stoneFace(const Panel& p, const char* body) {
    // The stone is the child named "stone" inside the given body, cast to StoneBeing so its drawn
    // state can be read.
    auto* stone = dynamic_cast<StoneBeing*>(p.find(body)->findChild<QWidget*>("stone"));
    return stone->state().shape.face;
}

TEST(PanelView, TheStoneWearsTheMirrorsFaceAtRestAndLooksUpWhileAnAskIsUp) {
    Panel bare;
    EXPECT_EQ(bare.find("mirrorStrip"), nullptr);
    EXPECT_EQ(stoneFace(bare, "calmBody"), StoneFace::calm);

    // The face callback reads mirrorFace by reference, so the panel gets whatever value the
    // variable holds when it asks.
    StoneFace mirrorFace = StoneFace::strained;
    PanelMirror mirror;
    mirror.face = [&] { return mirrorFace; };
    mirror.makeStrip = [](QWidget* parent) {
        // A strip of 26 with its hours under it.
        auto* strip = new QWidget(parent);
        // 44 pixels in all: the 26-pixel strip, a 6-pixel gap and 12 pixels for the hour labels.
        strip->setFixedHeight(26 + 6 + 12);
        return strip;
    };
    Panel p(mirror);
    ASSERT_NE(p.find("mirrorStrip"), nullptr);
    EXPECT_TRUE(p.find("mirrorStrip")->isVisible());
    EXPECT_EQ(p.find("mirrorStrip")->height(), 26 + 6 + 12) << "the hours under the bars are not cut off";
    EXPECT_EQ(stoneFace(p, "calmBody"), StoneFace::strained);

    auto identity = StoneIdentity::make(1, "flint-0a9f", StoneMaterial::flint, StoneTemperament::direct, "0a9f", 1);
    p.model.setIdentity(*identity);
    p.model.setNudge(ask("Two hours straight."));
    p.settle();
    // A nudge set without an ask phase leaves the stone in its calm face.
    EXPECT_EQ(stoneFace(p, "nudgeBody"), StoneFace::calm) << "no ask up yet";
    p.model.setAskPhase(AskPhase::expanding);
    // No settle follows setAskPhase, so the face is expected to change as soon as the model does.
    // It looks up for both expanding and dismissing.
    EXPECT_EQ(stoneFace(p, "nudgeBody"), StoneFace::open);
    p.model.setAskPhase(AskPhase::dismissing);
    EXPECT_EQ(stoneFace(p, "nudgeBody"), StoneFace::open);
    auto* stone = dynamic_cast<StoneBeing*>(p.find("nudgeBody")->findChild<QWidget*>("stone"));
    EXPECT_EQ(stone->state().shape.identity, *identity);
    // The stone in the ask's body carries the identity set on the model and is drawn 64 wide.
    EXPECT_EQ(stone->state().shape.width, 64);
}

}  // namespace
}  // namespace quillfen
