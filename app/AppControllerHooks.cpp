/*
 * Decides, at start-up, which developer paths run and drives each to its end. runDeveloperHooks
 * can run the window self-test, and then either renders one surface or shows the demo nudge. A
 * render fills the models, either with fixed sample values or with what this computer's readings
 * give. It then lays the widget out offscreen and draws it at a fixed scale. Every render and the
 * self-test's delayed report end through endDeveloperRun, which acts only once.
 */
#include <cstdio>

#include <QThread>

#include "AppController.h"
#include "RenderHooks.h"
#include "Support/Text.h"
#include "UI/DeveloperSheets.h"
#include "UI/InspectView.h"
#include "UI/OnboardingScreen.h"
#include "UI/PanelView.h"
#include "UI/Render.h"
#include "UI/Theme.h"
#include "UI/ViewBuilding.h"
#include "WindowChrome.h"

// The developer's entries into start-up: the window self-test, the pictures of the surfaces
// (each drawn into a PNG file, after which the process ends) and the demo nudge.

namespace quillfen {

namespace {

// Seconds that later() waits before the self-test prints its success line and ends the run.
constexpr double kSelfTestReportDelaySeconds = 0.3;
// Factor passed to renderWidget for every picture except the glyph sheet, which uses kGlyphScale.
constexpr qreal kScale = 2;
constexpr qreal kGlyphScale = 3;
// Width the inspect list is laid out at for the "seeing" picture.
constexpr int kInspectWidth = 500;
// Size of each pane cell handed to the living-pane and surfaces sheets.
constexpr QSizeF kPaneCell(230, 150);

// Problems go to stderr with the program's prefix; nothing here stops the run.
void tellDeveloper(const std::string& line) {
    std::fprintf(stderr, "quillfen: %s\n", line.c_str());
}

// Seven marks for the pictures, with daysAgo running 0 to 6; for example, daysAgo 2 reads {true,
// false}, so it went long but was not fragmented. The second field is true only for daysAgo 0, and
// the third is true for all seven.
std::vector<AgentSummary::DayMark> sampleWeek() {
    struct Day {
        bool wentLong;
        bool fragmented;
    };
    // Today first, then one day further back each.
    static constexpr Day kDays[] = {{true, true},  {false, false}, {true, false}, {false, true},
                                    {false, false}, {true, false}, {false, false}};
    std::vector<AgentSummary::DayMark> week;
    // The bound of 7 must match the length of kDays, which the loop indexes directly.
    for (int daysAgo = 0; daysAgo < 7; ++daysAgo) {
        week.push_back({daysAgo, daysAgo == 0, true, kDays[daysAgo].wentLong, kDays[daysAgo].fragmented});
    }
    return week;
}

// The opacities are set to exactly 1 or 0 from the model's flags, so the sheet draws each glyph
// fully in one state or the other.
GlyphState glyphOf(const MenuBarModel& model) {
    GlyphState state;
    state.identity = model.identity();
    state.face = model.face();
    state.stale = model.stale();
    state.openOpacity = model.hasSomethingToSay() ? 1 : 0;
    state.staleOpacity = model.stale() ? 1 : 0;
    return state;
}

}  // namespace

// The self-test runs first, whatever else is asked. A render request other than demoPanel draws
// and ends the run at once, skipping the demo nudge. A demoPanel request draws only when the demo
// nudge is on, and it does so after the nudge is in the panel model. With no request, the demo
// nudge opens a live window instead.
void AppController::runDeveloperHooks() {
    if (run_.windowCycle) runWindowLifecycleSelfTest();
    const auto request = RenderHooks::requested(desktop_.environment);
    if (request && request->hook != RenderHooks::Hook::demoPanel) {
        renderAndEnd(*request);
        return;
    }
    if (run_.demoNudge) {
        showDemoNudge();
        if (request) {
            // Set before drawing, so the picture is drawn from a static panel.
            panelModel_.setStaticRender(true);
            renderAndEnd(*request);
            return;
        }
        showDemoWindow();
    }
}

// The flag turns every call after the first into a no-op, since the self-test and each render all
// end here.
void AppController::endDeveloperRun() {
    if (developerRunEnded_) return;
    developerRunEnded_ = true;
    // Nothing the run still had waiting runs after it: main ends the process, a test goes on.
    dropWaitingSteps();
    // The desktop's hook is optional; without it, only the waiting steps are dropped.
    if (desktop_.endDeveloperRun) desktop_.endDeveloperRun();
}

// Opens and hides the inspect window twice, then opens it with true. Cycles onboarding open and
// closed twice, disposes both windows, and only then schedules the report.
void AppController::runWindowLifecycleSelfTest() {
    openInspectWindow(false);
    inspectWindow_.hide();
    openInspectWindow(false);
    inspectWindow_.hide();
    openInspectWindow(true);
    for (int round = 0; round < 2; ++round) {
        openOnboarding(OnboardingBeat::promise, OnboardingModel::Entry::firstRun);
        closeOnboarding();
    }
    inspectWindow_.dispose();
    promiseWindow_.dispose();
    later(kSelfTestReportDelaySeconds, [this] {
        // This line on stdout is the success marker; it is printed only once the delay has passed.
        std::fputs("QA_WINDOW_CYCLE_OK\n", stdout);
        endDeveloperRun();
    });
}

// A null image or a failed write is only told to the developer; the run ends either way.
void AppController::renderAndEnd(const RenderHooks::Request& request) {
    // Widgets draw on the thread that made them, and only there.
    Q_ASSERT(QThread::currentThread() == thread());
    const QImage image = renderHook(request.hook);
    if (image.isNull()) {
        tellDeveloper(std::string("nothing was drawn for ") + RenderHooks::variable(request.hook));
    } else if (!writePng(image, QString::fromStdString(request.path))) {
        tellDeveloper(std::string("could not write the picture of ") + RenderHooks::variable(request.hook) + " to \"" +
                      request.path + "\"");
    }
    endDeveloperRun();
}

// Any value outside the cases falls to the empty image, which renderAndEnd reports as nothing
// drawn.
QImage AppController::renderHook(RenderHooks::Hook hook) {
    using Hook = RenderHooks::Hook;
    switch (hook) {
        case Hook::calm:
            // Clears the nudge so the calm picture shows no ask. demoPanel, by contrast, draws
            // whatever nudge showDemoNudge put in the model.
            panelModel_.setNudge(std::nullopt);
            return renderPanel();
        case Hook::demoPanel:
            return renderPanel();
        case Hook::seeing:
            return renderSeeing();
        case Hook::promise:
            return renderPromise();
        case Hook::glyphs: {
            std::unique_ptr<QWidget> sheet(DeveloperSheets::glyphs(menuBarModel_.identity()));
            layOutOffscreen(*sheet);
            return renderWidget(*sheet, kGlyphScale);
        }
        case Hook::living:
            return renderLiving();
        case Hook::surfaces:
            return renderSurfaces();
    }
    return {};
}

bool AppController::renderPanelPNG(const std::string& path) {
    const QImage image = renderPanel();
    return !image.isNull() && writePng(image, QString::fromStdString(path));
}

// The second resize takes the size hint as it stands after offscreen layout, which the first hint
// preceded.
QImage AppController::renderPanel() {
    PanelView panel(panelModel_, panelMirror(), WindowPresence{300, 250, 1.0});
    panel.resize(panel.sizeHint());
    layOutOffscreen(panel);
    panel.resize(panel.sizeHint());
    return renderWidget(panel, kScale);
}

// The inner scope closes the batch on the fixed sample facts before the list is built from the
// model.
QImage AppController::renderSeeing() {
    {
        ObservableModel::Batch batch(inspectModel_);
        inspectModel_.setAtScreenFact("since 9:20, longest stretch 2h");
        inspectModel_.setThisWeekFact("two heavy afternoons, one scattered");
        inspectModel_.setRightNowFact("focused, plugged in");
        inspectModel_.setOutsideFact("clear, good light for ~40 min");
        inspectModel_.setTimesSpokenFact("once this week");
        inspectModel_.setWeek(sampleWeek());
        inspectModel_.setRhythmScore(0.7);
    }
    InspectList list(inspectModel_, desktop_.now);
    ViewBuilding::fill(&list, Theme::paper());
    layOutAtWidth(list, kInspectWidth);
    return renderWidget(list, kScale, Theme::paper());
}

// Problems in the environment's choice are reported, but drawing goes on with the choice as
// returned. The sources and the work reading come from this computer.
QImage AppController::renderPromise() {
    const RenderHooks::PromiseChoice choice = RenderHooks::promiseChoice(desktop_.environment);
    for (const auto& problem : choice.problems) tellDeveloper(problem);
    auto model = std::make_unique<OnboardingModel>(choice.beat, choice.entry, desktop_.now);
    model->setDayChoiceIndex(std::nullopt);
    model->setPickedMoveIds({"corner", "hear"});
    model->setSources(
        WorkSourceRegistry::sources([](std::string_view path) { return homeRelativeExists(std::string(path)); }));
    const AIToolSignal today = desktop_.core.readAITools(desktop_.now());
    model->setReading(WorkReading::today(today.activeSpanMinToday, today.longestRunMinToday, today.projectsToday));
    OnboardingScreen screen(std::move(model));
    screen.setFixedSize(OnboardingScreen::kWidth, OnboardingScreen::kHeight);
    layOutOffscreen(screen);
    return renderWidget(screen, kScale);
}

// Five fixed panes in three rows, with scores from 0.08 to 0.95. Only the aggravated pane has its
// third field set.
QImage AppController::renderLiving() {
    using Cell = DeveloperSheets::PaneCell;
    const std::vector<std::vector<Cell>> rows = {
        {{"floor", 0.08, false, {}, std::nullopt}, {"building", 0.42, false, {}, std::nullopt}},
        {{"heavy stretch", 0.72, false, {}, std::nullopt},
         {"ceiling", 0.95, false, QStringLiteral("that\u2019s the heaviest week in a while."), std::nullopt}},
        {{"aggravated (the one notch)", 0.85, true,
          QStringLiteral("three heavy afternoons, and I did say something."), std::nullopt}},
    };
    std::unique_ptr<QWidget> sheet(DeveloperSheets::livingPanes(rows, livingWindowModel_.identity(), kPaneCell));
    layOutOffscreen(*sheet);
    return renderWidget(*sheet, kScale);
}

// Overwrites claudeBody_ with seven days read now and builds a summary with zero fires.
// Observe-only must be set before publishMirror, because publishObserveCopy returns at once
// otherwise.
void AppController::fillSurfacesFromThisComputer() {
    const TimePoint now = desktop_.now();
    claudeBody_ = desktop_.core.readClaudeBody(now, 7);
    const AgentSummary summary = claudeBody_.toSummary(now, 0, std::nullopt);
    // The picture shows the observe-only panel, whatever the configuration says.
    panelModel_.setObserveOnly(true);
    publishMirror(now, summary);
    {
        ObservableModel::Batch batch(inspectModel_);
        inspectModel_.setWeek(claudeBody_.weekMarks());
        // Unlike publishBody, the score here is taken from the summary alone, with no calendar
        // density passed.
        inspectModel_.setRhythmScore(RhythmScore::of(summary));
    }
    publishSeeingFacts(summary, now);
}

// Filling comes first, so the reflection line and score read below are this computer's. Only the
// first desktop cell carries the mirror's face and loop state.
QImage AppController::renderSurfaces() {
    fillSurfacesFromThisComputer();
    using Cell = DeveloperSheets::PaneCell;
    const QString line = QString::fromStdString(mirrorModel_.reflectionLine());
    const StoneIdentity identity = livingWindowModel_.identity();
    const double score = inspectModel_.rhythmScore();
    DeveloperSheets::Surfaces parts{
        mirrorModel_,
        inspectModel_,
        desktop_.now,
        identity,
        {Cell{QStringLiteral("desktop, gathered"), score, false, line,
              PaneMirror{mirrorModel_.face(), mirrorModel_.claudeLoopLive()}},
         Cell{QStringLiteral("desktop, floor"), 0.08, false, {}, std::nullopt},
         Cell{QStringLiteral("desktop, aggravated"), 0.85, true, line, std::nullopt}},
        glyphOf(menuBarModel_),
    };
    std::unique_ptr<QWidget> sheet(DeveloperSheets::surfaces(parts));
    layOutOffscreen(*sheet);
    return renderWidget(*sheet, kScale);
}

void AppController::showDemoNudge() {
    NudgeCopy copy;
    // A non-empty trimmed TAVRYN_DEMO_LINE becomes both the title and the first panel line, and
    // the other copy fields stay at their defaults. The buttons are set in both cases.
    const auto line = desktop_.environment.find("TAVRYN_DEMO_LINE");
    const std::string own = line == desktop_.environment.end() ? std::string() : Text::trimmed(line->second);
    if (!own.empty()) {
        copy.notificationTitle = own;
        copy.panelLineOne = own;
    } else {
        copy.notificationTitle = "Three hours at the screen, no real break.";
        copy.panelLineOne = copy.notificationTitle;
        copy.notificationBody = "It\u2019s clear out, around 14\u00b0. Step outside for five.";
        copy.panelLineTwo = "It\u2019s clear out, around 14\u00b0.";
        copy.panelMeta = "Three hours in, no real break. Five minutes outside resets it.";
        copy.moveLabel = MoveLabel::stepOutside;
    }
    copy.primaryButton = "Step outside";
    copy.dismissButton = "Not now";
    panelModel_.setNudge(copy);
    panelModel_.setTodayStateLine("A good moment is live right now.");
    panelModel_.setAskPhase(AskPhase::expanding);
    menuBarModel_.setHasSomethingToSay(true);
}

// The builder captures this, and the panel is made only when present calls the builder.
ManagedWindow::Builder AppController::demoWindow() {
    return [this] {
        auto* panel = new PanelView(panelModel_, panelMirror(), WindowPresence{300, 250, 1.0});
        panel->setReduceMotion(desktop_.appearance.reduceMotion());
        return makeWindow(panel, WindowChrome::nudgeDemo());
    };
}

void AppController::showDemoWindow() {
    demoWindow_.present(demoWindow());
}

}  // namespace quillfen
