#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Log/FileLogStore.h"
#include "Log/SignalLog.h"
#include "Onboarding/OnboardingFlow.h"
#include "Promise/PromiseCatalog.h"
#include "Support/Iso8601.h"
#include "Support/Text.h"
#include "UI/AccessibleViews.h"
#include "UI/DayRhythmStrip.h"
#include "UI/GroundingView.h"
#include "UI/InspectModel.h"
#include "UI/LivingWindowView.h"
#include "UI/MirrorModel.h"
#include "UI/MirrorPanel.h"
#include "UI/RollingNumber.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopSession.h"
#include "support/FixedClock.h"
#include "support/QtTestSupport.h"
#include "support/ScreenReader.h"
#include "support/SteppedMotion.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTree.h"

namespace quillfen {
namespace {

using test::AccessibleNode;

// What the application tells the reader, as the desktop's accessibility bridge would hear it.
std::vector<std::pair<QObject*, QAccessible::Event>> told;
void hear(QAccessibleEvent* event) {
    told.emplace_back(event->object(), event->type());
}

TEST(AccessibleViews,
     TheStoneTheChartsTheExercisesProgressAndTheCountsSayWhatTheyShowAndTellTheReaderWhenItChanges) {
    test::SteppedMotion motion;
    const TimePoint now = test::at("2026-03-04T15:20:00Z");
    InspectModel inspect{now};
    MirrorModel mirror;
    MirrorPanelContent content(
        mirror, inspect, {}, [now] { return now; }, nullptr, motion.driver);
    LivingWindowModel pane(StoneIdentity::fallback());
    LivingWindowView paneView(pane, {}, nullptr, motion.driver);
    GroundingView grounding({}, nullptr, motion.driver);
    grounding.show();
    RhythmStrip today;
    today.runs = {{0, 0, 9, 10.25, 75, 12, false}, {0, 0, 21.5, 22.5, 60, 70, true}};
    struct Case {
        QWidget* drawing;
        std::function<void()> change;
        std::string name, description;
    };
    const Case cases[]{
        {content.findChild<QWidget*>("stone"),
         [&] {
             mirror.publishFace({90, true, now, 5, DisplayState::awake}, now, 90, true);
         },
         "The stone, strained, holding still", ""},
        {content.findChild<QWidget*>("todayStrip"), [&] { mirror.setToday(today); },
         "Today's rhythm: 2 runs of work, 2 hours 15 minutes in all, the longest 1 hour 15 minutes, 1 of "
         "them "
         "busy, working late",
         "9:00 am to 10:15 am, 1 hour 15 minutes, 12 switches an hour; 9:30 pm to 10:30 pm, 1 hour, 70 "
         "switches an hour, late"},
        {content.findChild<QWidget*>("hills"),
         [&] {
             inspect.setWeek({{0, true, true, true, true}, {1, false, true, false, false}});
         },
         "This week: 2 of 7 days seen, 1 went long, 1 scattered",
         "6 days ago: not seen, flat; 5 days ago: not seen, flat; 4 days ago: not seen, flat; 3 days ago: "
         "not "
         "seen, flat; 2 days ago: not seen, flat; yesterday: even, a low hill; today: went long and "
         "scattered, "
         "the highest hill"},
        {&paneView, [&] { pane.setCeilingLine("A light day so far."); },
         "The stone, calm, breathing slowly, with something to say", "A light day so far."},
        {grounding.findChild<QWidget*>("dots"),
         [&] {
             motion.advance(GroundingView::kHold);
             motion.advance(GroundingView::kFadeOut);
         },
         "step 2 of 5", ""},
    };
    // Qt tells nothing while no reader listens. Told that one always does, it takes the session's
    // accessibility bus as it comes, and keeps it for the rest of this test's process.
    const auto& session = test::DesktopSession::current();
    test::ScopedEnv alwaysOn("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    test::AccessibilityBus a11y(session.bus(), session.display());
    ASSERT_TRUE(test::spinUntil([] { return QAccessible::isActive(); }));
    QAccessible::installUpdateHandler(&hear);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(c.drawing);
        ASSERT_EQ(reader->role(), QAccessible::Graphic);
        told.clear();
        c.change();
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(reader->text(QAccessible::Description).toStdString(), c.description);
        std::set<QAccessible::Event> heard;
        for (const auto& [object, event] : told)
            if (object == c.drawing) heard.insert(event);
        EXPECT_TRUE(heard.count(QAccessible::NameChanged));
        EXPECT_EQ(heard.count(QAccessible::DescriptionChanged), c.description.empty() ? 0u : 1u);
    }

    // A count is read as the value it rolls to, at any frame of the roll, and told of it once.
    NumbersRow row({185, 0, 0, 0, 0}, nullptr, motion.driver);
    test::settle(row, 500, 60);
    auto* pulls = test::child<RollingNumber>(row, "pullsToday");
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(pulls);
    ASSERT_NE(reader->textInterface(), nullptr);
    told.clear();
    row.setCounts({185, 0, 0, 40, 0});
    std::set<QString> drawn;
    for (double step : {0.0, 0.2, 0.3}) {
        motion.advance(step);
        drawn.insert(pulls->text());
        SCOPED_TRACE("drawn " + pulls->text().toStdString());
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), "40");
        EXPECT_EQ(reader->textInterface()->text(0, -1).toStdString(), "40");
    }
    EXPECT_GE(drawn.size(), 2u) << "the count rolled";
    EXPECT_EQ(std::count(told.begin(), told.end(),
                         std::pair{static_cast<QObject*>(pulls), QAccessible::NameChanged}),
              1);
    QAccessible::installUpdateHandler(nullptr);
}

// A group read as one and a region: each told to the reader once per change of what it hands
// over, and never when nothing changed.
TEST(AccessibleViews, AGroupAndARegionAreToldOncePerChangeAndNeverWhenNothingChanged) {
    const auto& session = test::DesktopSession::current();
    test::ScopedEnv alwaysOn("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    test::AccessibilityBus a11y(session.bus(), session.display());
    ASSERT_TRUE(test::spinUntil([] { return QAccessible::isActive(); }));
    QWidget window;
    auto* view = new QWidget(&window);
    auto* count = new QWidget(view);
    auto* figure = new QLabel(QStringLiteral("40"), count);
    new QLabel(QStringLiteral("pulls today"), count);
    auto* part = new QWidget(view);
    struct Step {
        const char* what;
        std::function<void()> act;
        QWidget* object;
        QAccessible::Event event;
        int times;
        // What the object then hands over: its name, or its description for a description's change.
        std::string now;
    };
    const Step steps[]{
        {"a count read as one", [&] { AccessibleViews::readAsOne(*count); }, count, QAccessible::NameChanged, 0,
         "40 pulls today"},
        {"the same count again", [&] { AccessibleViews::readAsOne(*count); }, count, QAccessible::NameChanged, 0,
         "40 pulls today"},
        {"the count changed",
         [&] {
             figure->setText(QStringLiteral("41"));
             AccessibleViews::readAsOne(*count);
         },
         count, QAccessible::NameChanged, 1, "41 pulls today"},
        {"a region named", [&] { AccessibleViews::region(*part, "the day"); }, part, QAccessible::NameChanged, 1,
         "the day"},
        {"the same region again", [&] { AccessibleViews::region(*part, "the day"); }, part, QAccessible::NameChanged,
         0, "the day"},
        {"the region described", [&] { AccessibleViews::region(*part, "the day", "Pick one."); }, part,
         QAccessible::DescriptionChanged, 1, "Pick one."},
        {"the same description again", [&] { AccessibleViews::region(*part, "the day", "Pick one."); }, part,
         QAccessible::DescriptionChanged, 0, "Pick one."},
    };
    QAccessible::installUpdateHandler(&hear);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        told.clear();
        step.act();
        EXPECT_EQ(std::count(told.begin(), told.end(), std::pair{static_cast<QObject*>(step.object), step.event}),
                  step.times);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(step.object);
        const auto kind = step.event == QAccessible::NameChanged ? QAccessible::Name : QAccessible::Description;
        EXPECT_EQ(reader->text(kind).toStdString(), step.now);
    }
    QAccessible::installUpdateHandler(nullptr);
}

// A count read as one hands over each character where its own text has it, and a point on the
// screen to the character there, the texts standing one space apart; a hidden text is left out.
TEST(AccessibleViews, ACountReadAsOneFindsEachCharacterInTheTextItStandsIn) {
    QWidget group;
    auto* layout = new QHBoxLayout(&group);
    auto* figure = new QLabel(QStringLiteral("40"));
    auto* what = new QLabel(QStringLiteral("pulls today"));
    layout->addWidget(figure);
    layout->addWidget(what);
    AccessibleViews::install();
    AccessibleViews::readAsOne(group);
    group.show();
    ASSERT_TRUE(test::spinUntil([&] { return what->isVisible() && what->width() > 0; }));
    QAccessibleTextInterface* whole = QAccessible::queryAccessibleInterface(&group)->textInterface();
    ASSERT_NE(whole, nullptr);
    auto in = [](QLabel* label) { return QAccessible::queryAccessibleInterface(label)->textInterface(); };
    const struct {
        bool figureShown;
        int offset;
        QLabel* text;  // none: no character stands there
        int at;
    } cases[]{
        {true, 0, figure, 0},  {true, 1, figure, 1},  {true, 2, nullptr, 0}, {true, 3, what, 0},
        {true, 13, what, 10},  {true, 14, nullptr, 0}, {false, 0, what, 0},   {false, 10, what, 10},
        {false, 11, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.figureShown ? "both, at " : "the figure hidden, at ") + std::to_string(c.offset));
        figure->setVisible(c.figureShown);
        EXPECT_EQ(whole->text(0, -1).toStdString(), c.figureShown ? "40 pulls today" : "pulls today");
        const QRect box = whole->characterRect(c.offset);
        if (c.text == nullptr) {
            EXPECT_TRUE(box.isEmpty());
            continue;
        }
        EXPECT_EQ(box, in(c.text)->characterRect(c.at));
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(whole->offsetAtPoint(box.center()), c.offset);
    }
}

// What a person acts on, as AT-SPI names the roles.
const std::set<std::string> kControls{"push button", "check box", "radio button", "toggle button",
                                      "text",        "entry",     "combo box",    "spin button",
                                      "slider",      "link",      "menu item"};

// The showing objects below `root`, in reading order; a hidden one hides what is below it too.
std::vector<const AccessibleNode*> showing(const AccessibleNode& root) {
    std::vector<const AccessibleNode*> found;
    for (const AccessibleNode& child : root.children) {
        if (!child.has("showing")) continue;
        found.push_back(&child);
        for (const AccessibleNode* below : showing(child))
            found.push_back(below);
    }
    return found;
}

// A time zone in which the test runs in the early afternoon, so that a run of the last two hours
// lies inside the strip's day whatever the hour. POSIX counts hours west of Greenwich.
std::string earlyAfternoon() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const int east = (14 - utc.tm_hour + 35) % 24 - 11;
    return "QFT" + std::to_string(-east);
}

// An hour of work one to two hours ago: samples every minute and a half at twelve switches an
// hour, and Claude Code's turns beside them, for the strip's run and today's hill.
bool seedAnHourOfWork(const test::TestHome& home) {
    const auto now = std::chrono::system_clock::now();
    std::string turns;
    for (int ago : {110, 90, 70})
        turns +=
            R"({"type":"user","timestamp":")" + Iso8601::format(now - std::chrono::minutes(ago)) + "\"}\n";
    test::writeFile(home.path() / ".claude/projects/app/session.jsonl", turns);
    SignalLog log(std::make_shared<FileLogStore>(home.dataDirectory() / "signal-log.json"), 14,
                  [now] { return now; });
    for (int i = 0; i <= 40; ++i) {
        SignalSample sample;
        sample.timestamp = now - std::chrono::minutes(120) + std::chrono::seconds(90 * i);
        sample.continuousActiveSeconds = 90.0 * i;
        sample.appSwitchesLastHour = 12;
        log.append(sample);
    }
    return log.all().size() == 41;
}

// What a reader must find: an object of a frame, of a role, whose name starts so and whose name
// or description holds a part, checked where asked.
struct Sought {
    Sought(std::string f, std::string r, std::string n, std::string p = {}, bool c = false)
        : frame(std::move(f)), role(std::move(r)), name(std::move(n)), part(std::move(p)), checked(c) {}
    std::string frame, role, name, part;
    bool checked;
};

// What a window says as it opens, as the reader is handed it: a part of the name or description of
// a region it shows, which the reader speaks as the focus enters it.
struct Told {
    std::string frame, part;
};

// Where a person gets to, by pressing the controls of these names through the reader, and what
// is sought there: objects, what each window says, and the control that holds the focus, if any.
struct Stop {
    std::vector<std::string> presses;
    std::vector<Sought> sought;
    std::vector<Told> told = {};
    std::string focused = {};
    // The region, a step, whose texts a reader listening through the presses is told now show.
    std::string shown = {};
};

// A window opened as a person opens it and walked a step at a time.
template <typename Step>
struct WindowWalk {
    const char* window;
    // The application's arguments, and NAME=value for a variable of its environment.
    std::vector<std::string> arguments;
    bool promised;
    std::vector<Step> steps;
};

template <typename Step>
void PrintTo(const WindowWalk<Step>& c, std::ostream* out) {
    *out << c.window;
}

using WindowCase = WindowWalk<Stop>;

// A case's words as a test's name, which takes letters and digits only.
std::string caseName(const char* words) {
    std::string name;
    for (const char* c = words; *c != '\0'; ++c)
        if (Text::isAsciiLetterOrDigit(*c)) name += *c;
    return name;
}

std::string missing(const AccessibleNode& application, const std::vector<Sought>& sought) {
    std::string words;
    for (const Sought& s : sought) {
        bool found = false;
        for (const AccessibleNode* frame : showing(application)) {
            if (frame->role != "frame" || frame->name != s.frame) continue;
            for (const AccessibleNode* n : showing(*frame))
                found = found || (n->role == s.role && n->name.rfind(s.name, 0) == 0 &&
                                  (n->name + n->description).find(s.part) != std::string::npos &&
                                  (!s.checked || n->has("checked")));
        }
        if (!found) words += s.role + " \"" + s.name + "\" in \"" + s.frame + "\"; ";
    }
    return words;
}

std::string untold(const AccessibleNode& application, const Stop& stop) {
    std::string words;
    for (const Told& t : stop.told) {
        bool found = false;
        for (const AccessibleNode* frame : showing(application))
            if (frame->role == "frame" && frame->name == t.frame)
                for (const AccessibleNode* region : showing(*frame))
                    found = found || (region->role == "panel" &&
                                      (region->name + " " + region->description).find(t.part) != std::string::npos);
        if (!found) words += "\"" + t.frame + "\" saying \"" + t.part + "\"; ";
    }
    if (!stop.focused.empty()) {
        const AccessibleNode* focused = application.find([](const AccessibleNode& n) { return n.has("focused") && n.role != "frame"; });
        // Where the window scrolls on a small screen, its view, a panel named for its scrolling, is
        // a stop of Tab too, but the first control holds the focus as it opens.
        if (focused == nullptr || focused->name != stop.focused)
            words += "focus on \"" + (focused != nullptr ? focused->name : std::string("nothing")) +
                     "\", not \"" + stop.focused + "\"; ";
    }
    return words;
}

// The texts of the region whose name starts with `region` that show but that a reader, keeping
// each text's state as the events told it, would still take for hidden, or was told of more than
// once.
std::string toldHidden(const AccessibleNode& application, const std::string& region, test::AccessibleEvents& ear) {
    std::vector<const AccessibleNode*> texts;
    for (const AccessibleNode* node : showing(application))
        if (node->role == "panel" && node->name.rfind(region, 0) == 0)
            for (const AccessibleNode* below : showing(*node))
                if (below->role == "label") texts.push_back(below);
    if (texts.empty()) return "no text shows in \"" + region + "\"";
    auto lastTold = [](const std::vector<test::HeardEvent>& heard, const std::string& path) {
        int shown = -1;
        for (const test::HeardEvent& e : heard)
            if (e.event == "object:state-changed:showing" && e.path == path) shown = e.detail;
        return shown;
    };
    const auto& heard = ear.until([&](const std::vector<test::HeardEvent>& so) {
        return std::all_of(texts.begin(), texts.end(), [&](const AccessibleNode* t) { return lastTold(so, t->path) == 1; });
    });
    std::string words;
    for (const AccessibleNode* t : texts) {
        const auto times = std::count_if(heard.begin(), heard.end(), [&](const test::HeardEvent& e) {
            return e.event == "object:state-changed:showing" && e.path == t->path && e.detail == 1;
        });
        if (lastTold(heard, t->path) != 1 || times != 1)
            words += "\"" + t->name + "\" at " + t->path + " told " + std::to_string(times) + " times; ";
    }
    return words;
}

std::string primary(OnboardingBeat beat) {
    return std::string(OnboardingBeats::primaryAction(beat));
}

std::vector<WindowCase> windowCases() {
    using Beat = OnboardingBeat;
    const std::string first = "Tavryn, first start", rhythm = "Tavryn, your rhythm";
    return {
        {"the first start",
         {},
         false,
         {{{},
           {{first, "image", "The stone, calm"},
            {first, "image", "step 1 of 7"},
            {first, "panel", "This one found its shape here.", "It will stay the same on this computer."},
            // The window scrolls on this small screen, and still opens on the step's first button.
            {first, "scroll bar", ""}},
           {{first, "This one found its shape here., step 1 of 7 It will stay the same"}},
           primary(Beat::recognition)},
          {{primary(Beat::recognition), primary(Beat::reading), primary(Beat::workSources)},
           {{first, "push button", "Allow Calendar rhythm"},
            {first, "push button", "Allow Weather nearby"},
            {first, "panel", "It can understand a little more.", "Neither is needed."}},
           {{first, "It can understand a little more., step 4 of 7 Neither is needed."}},
           "Allow Calendar rhythm"},
          {{primary(Beat::optionalContext)},
           {{first, "radio button", "When effort stops changing", "Rare, but", true},
            {first, "radio button", "Never, until I ask", "A private"},
            {first, "panel", "When may it interrupt?", "Your boundary."}},
           {{first, "When may it interrupt?"}},
           // The top of the step, as Tab starts it, whichever is chosen.
           "Only when it\u2019s unmistakable"},
          {{"Never, until I ask"}, {{first, "radio button", "Never, until I ask", "", true}}},
          {{primary(Beat::boundary)},
           {{first, "panel", "One possible moment", "\u201C"}},
           {{first, "One possible moment, step "}, {first, " of 7 \u201C"}},
           primary(Beat::oneMoment)},
          {{std::string(*OnboardingBeats::secondaryAction(Beat::oneMoment)), "write your own day",
            "write your own move"},
           {{first, "radio button", "write your own day", "", true},
            {first, "check box", "write your own move", "", true},
            {first, "text", "the day, in your own words"},
            {first, "text", "what you\u2019ll do, in your own words"},
            {first, "panel", "the day"},
            {first, "panel", "what I\u2019ll do \u2014 pick a few"},
            {first, "panel", "Your own words", "When I\u2019ve had"}},
           {{first, "Your own words, step "}, {first, " of 7 When I\u2019ve had"}}},
          // The last step's texts show to a reader's review as they show on the screen, and a
          // reader that keeps their states from the events hears that they now show.
          {{std::string(*OnboardingBeats::secondaryAction(Beat::promise))},
           {{first, "panel", "It knows where to be."},
            {first, "label", std::string(OnboardingCopy::settledNote)},
            {first, "push button", primary(Beat::settled)}},
           {{first, "It knows where to be."}},
           primary(Beat::settled),
           "It knows where to be."}}},
        {"the rhythm window and the desktop pane",
         {},
         true,
         {{{},
           {{rhythm, "image", "The stone, "},
            {rhythm, "image", "Today's rhythm: ", " 12 switches an hour"},
            {rhythm, "image", "This week: ", "today: "},
            {rhythm, "image", "The day from "},
            {rhythm, "image", "a clock"},
            {"Tavryn, desktop stone", "image", "The stone, "},
            // Each count with what it counts, as one text.
            {rhythm, "label", "", " longest run"},
            {rhythm, "label", "", " switches / hr"},
            {rhythm, "label", "", " pulls / 10m"},
            {rhythm, "label", "", " pulls today"},
            {rhythm, "label", "", " loops today"}},
           {{rhythm, " longest run, "}, {rhythm, " switches / hr, "}}}}},
        {"the rhythm window, while it may speak",
         {"TAVRYN_OBSERVE_ONLY=0"},
         true,
         {{{},
           {{rhythm, "label", "What I\u2019m seeing"},
            {rhythm, "image", "This week: ", "today: "},
            {rhythm, "label", "At the screen"},
            {rhythm, "label", "Times I\u2019ve spoken"},
            {rhythm, "label", "What I never see: "}}}}},
        {"the settings window",
         {"--settings"},
         true,
         {{{},
           {{"Tavryn, settings", "check box", "Start at login"},
            {"Tavryn, settings", "check box", "Desktop stone", "", true},
            {"Tavryn, settings", "push button", "Install the Claude Code face"}}}}},
        {"the panel, asking",
         {"TAVRYN_DEMO_NUDGE=1", "TAVRYN_OBSERVE_ONLY=0"},
         true,
         {{{},
           {{"Tavryn quillfen", "image", "The stone, looking up: it has something to say"},
            {"Tavryn quillfen", "radio button", "", "", true},
            {"Tavryn quillfen", "panel", "how often it may speak"}},
           {{"Tavryn quillfen", "Three hours at the screen, no real break. It\u2019s clear out, around 14\u00b0."}}}}},
    };
}

// What every window must hand a reader, whatever it shows.
void expectReadable(const AccessibleNode& application) {
    for (const AccessibleNode* node : showing(application)) {
        const std::string where = node->role + " \"" + node->name + "\" at " + node->path;
        const bool named = node->role == "frame" || node->role == "image" || kControls.count(node->role) != 0;
        EXPECT_TRUE(!named || !node->name.empty()) << where;
        // A named filler is a text or a drawing that a reader can read as neither.
        EXPECT_TRUE(node->role != "filler" || node->name.empty()) << where;
        EXPECT_TRUE(node->description != "on" && node->description != "off") << where;
        if (node->role == "label") {
            ASSERT_TRUE(node->offers("Text")) << where;
            EXPECT_EQ(node->text.value_or(""), node->name) << where;
        }
        if (node->middle && node->extents) {
            const auto &box = *node->extents, &middle = *node->middle;
            EXPECT_TRUE(middle[2] > 0 && middle[0] >= box[0] &&
                        middle[0] + middle[2] <= box[0] + box[2] + 1 && middle[1] >= box[1] &&
                        middle[1] + middle[3] <= box[1] + box[3] + 1)
                << where << ": its middle character stands outside it";
        }
        // One of several is one checked of its group.
        int radios = 0, checked = 0;
        for (const AccessibleNode& child : node->children) {
            radios += child.role == "radio button";
            checked += child.role == "radio button" && child.has("checked");
        }
        EXPECT_TRUE(radios == 0 || checked == 1) << where;
    }
}

// The application on a trayless desktop of its own, in a home of its own, with at-spi2's bus
// asked for assistive technologies as GNOME asks; started as a case of a table says.
template <typename Case>
class ReaderDesktopOf : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_EQ(desktop_.problem(), "");
        ASSERT_EQ(a11y_.problem(), "");
        const Case& c = this->GetParam();
        ASSERT_TRUE(!c.promised || (home_.keepAPromise() && seedAnHourOfWork(home_)));
        env_ = desktop_.childEnvironment();
        for (auto [name, value] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
                                   {"DBUS_SYSTEM_BUS_ADDRESS", bus_.address()},
                                   {"TAVRYN_LOCATION_MODE", std::string("none")},
                                   {"TZ", earlyAfternoon()}})
            env_[name] = value;
        std::vector<std::string> argv{QUILLFEN_BINARY};
        for (const std::string& argument : c.arguments) {
            const auto equals = argument.find('=');
            if (equals == std::string::npos)
                argv.push_back(argument);
            else
                env_[argument.substr(0, equals)] = argument.substr(equals + 1);
        }
        beforeStart();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        app_.emplace(argv, env_);
    }
    // What must run on the desktop before the application does.
    virtual void beforeStart() {}

    // The tree once `ready` holds of it; the last one read when it never does.
    std::optional<AccessibleNode> treeWhere(const std::function<bool(const AccessibleNode&)>& ready) {
        std::optional<AccessibleNode> tree;
        test::waitUntil([&] { return (tree = test::readAccessibleTree(app_->pid(), env_)) && ready(*tree); });
        return tree;
    }

    // Presses the showing control of that name through the reader, once it shows.
    void press(const std::string& name) {
        std::string path;
        treeWhere([&](const AccessibleNode& root) {
            for (const AccessibleNode* node : showing(root))
                if (kControls.count(node->role) != 0 && node->name == name) path = node->path;
            return !path.empty();
        });
        ASSERT_FALSE(path.empty()) << "nothing named \"" << name << "\" to press";
        ASSERT_TRUE(test::actOnAccessible(app_->pid(), env_, path));
    }

    test::TestHome home_;
    test::TraylessDesktop desktop_;
    test::PrivateBus bus_;
    test::AccessibilityBus a11y_{bus_, desktop_.display()};
    std::map<std::string, std::string> env_;
    std::optional<test::ChildProcess> app_;
};

class ScreenReaderDesktop : public ReaderDesktopOf<WindowCase> {};

TEST_P(ScreenReaderDesktop, EveryWindowControlTextAndDrawingIsNamedAndReadAsWhatItIs) {
    for (const Stop& stop : GetParam().steps) {
        std::optional<test::AccessibleEvents> ear;
        if (!stop.shown.empty()) {
            ear.emplace(app_->pid(), env_);
            ASSERT_TRUE(ear->listening());
        }
        for (const std::string& name : stop.presses) {
            ASSERT_NO_FATAL_FAILURE(press(name));
        }
        // A press lands on the application's loop after the reader has gone: read until it shows.
        const auto tree = treeWhere(
            [&](const AccessibleNode& root) { return missing(root, stop.sought).empty() && untold(root, stop).empty(); });
        ASSERT_TRUE(tree) << "the application showed no tree";
        EXPECT_EQ(missing(*tree, stop.sought), "");
        EXPECT_EQ(untold(*tree, stop), "");
        if (ear) {
            EXPECT_EQ(toldHidden(*tree, stop.shown, *ear), "");
        }
        expectReadable(*tree);
    }
}

// A window closed by the keyboard or by its last step, and where the reader's focus is after.
struct ClosingCase {
    const char* what;
    std::vector<std::string> arguments;
    bool promised;
    // Pressed through the reader: to the window that closes, and to where it closes from.
    std::vector<std::string> presses;
    // The window whose control held the focus before the closed one opened, once pressed, and
    // the control that opens it; none: no window of the application's had it, and none holds it
    // after.
    std::string before, opening;
    // The text that holds the focus when it closes, or none.
    std::string field;
    // What closes it: a key on the keyboard, or else the control of that name pressed.
    std::string key, closing;
    std::string closed;
};

void PrintTo(const ClosingCase& c, std::ostream* out) {
    *out << c.what;
}

// Where a reader stands, as Orca follows it: the object that last took the focus, until the
// window it stands in is deactivated.
struct Locus {
    std::string frame, name;
    bool operator==(const Locus&) const = default;
};
std::optional<Locus> locusAfter(std::optional<Locus> locus, const std::vector<test::HeardEvent>& heard) {
    for (const test::HeardEvent& e : heard) {
        if (e.event == "object:state-changed:focused" && e.detail == 1) locus = Locus{e.frame, e.name};
        if (e.event == "window:deactivate" && locus && e.name == locus->frame) locus.reset();
    }
    return locus;
}

std::optional<Locus> focusedIn(const AccessibleNode& application) {
    for (const AccessibleNode* frame : showing(application)) {
        if (frame->role != "frame") continue;
        for (const AccessibleNode* node : showing(*frame))
            if (node->has("focused")) return Locus{frame->name, node->name};
    }
    return std::nullopt;
}

std::string describe(const std::optional<Locus>& locus) {
    return locus ? "\"" + locus->name + "\" in \"" + locus->frame + "\"" : std::string("nowhere");
}

class ReaderAfterClosing : public ReaderDesktopOf<ClosingCase> {};

TEST_P(ReaderAfterClosing, TheFocusIsWhereTheDesktopSaysOnceAWindowCloses) {
    const ClosingCase& c = GetParam();
    for (const std::string& name : c.presses) {
        ASSERT_NO_FATAL_FAILURE(press(name));
    }
    std::optional<Locus> held;
    if (!c.before.empty()) {
        // Read once the control that opens it shows: the presses before may have moved the focus.
        treeWhere([&](const AccessibleNode& root) {
            const auto shown = showing(root);
            const bool opens = std::any_of(shown.begin(), shown.end(),
                                           [&](const AccessibleNode* n) { return n->name == c.opening; });
            return opens && (held = focusedIn(root)) && held->frame == c.before;
        });
        ASSERT_TRUE(held && held->frame == c.before) << "nothing held the focus in \"" << c.before << "\"";
        ASSERT_NO_FATAL_FAILURE(press(c.opening));
    }
    std::optional<AccessibleNode> tree = treeWhere([&](const AccessibleNode& root) {
        const auto focused = focusedIn(root);
        return focused && focused->frame == c.closed && (c.field.empty() || focused->name == c.field);
    });
    ASSERT_TRUE(tree);
    if (!c.field.empty()) {
        const AccessibleNode* field = tree->find([&](const AccessibleNode& n) { return n.name == c.field; });
        ASSERT_NE(field, nullptr) << c.field;
        tree = test::readAccessibleTree(app_->pid(), env_, field->path);
        ASSERT_TRUE(tree);
    }
    const std::optional<Locus> standing = focusedIn(*tree);
    ASSERT_TRUE(standing && standing->frame == c.closed) << describe(standing);

    test::AccessibleEvents events(app_->pid(), env_);
    ASSERT_TRUE(events.listening());
    if (!c.key.empty()) {
        test::ChildProcess xdotool({"/usr/bin/xdotool", "key", c.key}, env_);
        ASSERT_TRUE(xdotool.endsWell());
    } else {
        ASSERT_NO_FATAL_FAILURE(press(c.closing));
    }
    const auto& heard = events.until([&](const std::vector<test::HeardEvent>& so) {
        const bool gone = std::any_of(so.begin(), so.end(), [&](const test::HeardEvent& e) {
            return e.event == "window:deactivate" && e.name == c.closed;
        });
        return gone && locusAfter(standing, so) == held;
    });
    std::string told;
    for (const test::HeardEvent& e : heard)
        told += e.event + " " + std::to_string(e.detail) + " " + e.role + " \"" + e.name + "\" in \"" + e.frame + "\"\n";
    EXPECT_EQ(describe(locusAfter(standing, heard)), describe(held)) << told;
    // The reader finds the focus where it was told it is.
    tree = treeWhere([&](const AccessibleNode& root) { return focusedIn(root) == held; });
    ASSERT_TRUE(tree);
    EXPECT_EQ(describe(focusedIn(*tree)), describe(held));
}

std::vector<ClosingCase> closingCases() {
    using Beat = OnboardingBeat;
    const std::string first = "Tavryn, first start";
    const std::vector<std::string> toTheNote{primary(Beat::recognition), primary(Beat::reading),
                                             primary(Beat::workSources), primary(Beat::optionalContext),
                                             primary(Beat::boundary),
                                             std::string(*OnboardingBeats::secondaryAction(Beat::oneMoment)),
                                             "write your own day"};
    std::vector<std::string> toTheEnd = toTheNote;
    toTheEnd.push_back(std::string(*OnboardingBeats::secondaryAction(Beat::promise)));
    return {
        {"Escape in the middle of a note", {}, false, toTheNote, {}, {}, "the day, in your own words", "Escape", {}, first},
        {"the last step's end", {}, false, toTheEnd, {}, {}, {}, {}, primary(Beat::settled), first},
        {"Escape in the settings opened from the rhythm window",
         {},
         true,
         {},
         "Tavryn, your rhythm",
         "Settings",
         {},
         "Escape",
         {},
         "Tavryn, settings"},
        {"Escape in the note opened from the panel",
         {"TAVRYN_DEMO_NUDGE=1", "TAVRYN_OBSERVE_ONLY=0"},
         true,
         {"Not now"},
         "Tavryn quillfen",
         "Change my note",
         {},
         "Escape",
         {},
         "Tavryn, your note"},
    };
}

INSTANTIATE_TEST_SUITE_P(Windows, ReaderAfterClosing, ::testing::ValuesIn(closingCases()),
                         [](const ::testing::TestParamInfo<ClosingCase>& info) {
                             return caseName(info.param.what);
                         });

INSTANTIATE_TEST_SUITE_P(Windows, ScreenReaderDesktop, ::testing::ValuesIn(windowCases()),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return caseName(info.param.window);
                         });

TEST(ScreenReaderLog, ReadsEveryUtteranceAsOrca43And48WriteItAndWaitsForOneStillBeingWritten) {
    struct Case {
        const char* what;
        std::string log;
        std::vector<std::string> spoken;
        // What is left to read again once more is written: all after the last whole utterance.
        std::string rest;
    };
    const std::string stamp = "18:58:15.075083 - ";
    const std::string orca48 =
        stamp + "SPEECH OUTPUT: 'Tavryn, first start frame.' {'family': {'name': 'x'}}\n";
    const std::string braille = stamp + "BRAILLE: Line 0\n";
    const Case cases[]{
        {"Orca 43: the voice right after the quote",
         stamp + "SPEECH OUTPUT: 'Screen reader on.'{'established': False}\n" + braille,
         {"Screen reader on."},
         braille},
        {"Orca 48: the voice after a space, another voice named",
         orca48 + stamp +
             "SPEECH OUTPUT: 'That boundary works for me button.' voice=uppercase {'rate': 50}\n",
         {"Tavryn, first start frame.", "That boundary works for me button."},
         ""},
        {"an apostrophe inside, and an utterance with no voice",
         stamp + "SPEECH OUTPUT: 'Today's rhythm: 2 runs' {}\n" + stamp + "SPEECH OUTPUT: 'tab'\n",
         {"Today's rhythm: 2 runs", "tab"},
         ""},
        {"an utterance of two lines, indented or not",
         stamp + "SPEECH OUTPUT: 'When may it interrupt?\n" + std::string(18, ' ') + "Rare, but kind.'{}\n" +
             stamp + "SPEECH OUTPUT: 'one\ntwo' {}\n",
         {"When may it interrupt?\nRare, but kind.", "one\ntwo"},
         ""},
        {"an utterance cut off by the next stamped line ends at its last quote",
         stamp + "SPEECH OUTPUT: 'Three 'hours' at\n" + braille,
         {"Three 'hours"},
         braille},
        {"an utterance the log has not finished",
         orca48 + stamp + "SPEECH OUTPUT: 'Three hours at",
         {"Tavryn, first start frame."},
         stamp + "SPEECH OUTPUT: 'Three hours at"},
        {"an utterance whose first line is written but not its quote",
         orca48 + stamp + "SPEECH OUTPUT: 'Three\n",
         {"Tavryn, first start frame."},
         stamp + "SPEECH OUTPUT: 'Three\n"},
        {"no speech at all", braille, {}, braille},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t consumed = 0;
        EXPECT_EQ(test::spokenIn(c.log, &consumed), c.spoken);
        EXPECT_EQ(c.log.substr(consumed), c.rest);
    }
}

TEST(ScreenReaderLog, PythonWritesOrcasLogALineAtATimeWhateverNamesItAndEveryOtherFileAsItWould) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 here";
    struct Case {
        const char* what;
        // How the log is opened, its name in sys.argv[1].
        const char* opening;
    };
    const Case cases[]{
        {"named as text", "open(sys.argv[1], 'w')"},
        {"named as a path, with an encoding", "open(pathlib.Path(sys.argv[1]), 'w', encoding='utf-8')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto log = dir.path() / "orca.log", other = dir.path() / "other.log";
        const auto python = test::writeLineByLine(dir.path() / "python", log);
        // Each file is written, then Python waits with both open until it is ended.
        const std::string script = std::string(
                                       "import pathlib, signal, sys\n"
                                       "other = open(sys.argv[2], 'w')\n"
                                       "other.write('kept\\n')\n"
                                       "log = ") +
                                   c.opening + "\nlog.write('heard\\n')\nsignal.pause()\n";
        test::ChildProcess writer({"/usr/bin/python3", "-c", script, log.string(), other.string()},
                                  {{"PYTHONPATH", python.string()}});
        const auto written = [](const std::filesystem::path& file) {
            return std::filesystem::exists(file) ? test::readFile(file) : std::string();
        };
        EXPECT_TRUE(test::waitUntil([&] { return written(log) == "heard\n"; })) << written(log);
        // The other file's line, written first, is still in Python's buffer.
        EXPECT_EQ(written(other), "");
    }
}

// A text a person sees, as a reader speaks it: its runs of spaces and line breaks are one space.
std::string spokenForm(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

bool says(const std::string& utterance, const std::string& shown) {
    return !shown.empty() && spokenForm(utterance).find(spokenForm(shown)) != std::string::npos;
}

// Whether a count and its name are read together, one right after the other in either order,
// with nothing between them but spaces and punctuation.
bool saysBeside(const std::string& utterance, const std::string& figure, const std::string& name) {
    const std::string heard = spokenForm(utterance);
    const auto apart = [&](std::size_t from, std::size_t to) {
        return from <= to && heard.substr(from, to - from).find_first_not_of(" ,.:;") == std::string::npos;
    };
    for (auto at = heard.find(name); at != std::string::npos; at = heard.find(name, at + 1)) {
        const auto before = heard.rfind(figure, at);
        if (before != std::string::npos && apart(before + figure.size(), at)) return true;
        const auto after = heard.find(figure, at + name.size());
        if (after != std::string::npos && apart(at + name.size(), after)) return true;
    }
    return false;
}

// One place a person reaches by keyboard in a window, and what a reader must say there.
struct HeardStep {
    // Controls reached with Tab, in turn, and pressed with Return.
    std::vector<std::string> presses;
    // What the window shows there, each to be heard as it is shown, after its title.
    std::vector<Sought> shown;
    // The names of counts, each to be heard beside its figure.
    std::vector<std::string> counts;
};

using HeardCase = WindowWalk<HeardStep>;

std::vector<HeardCase> heardCases() {
    const std::string first = "Tavryn, first start", rhythm = "Tavryn, your rhythm";
    std::vector<HeardStep> steps;
    std::optional<OnboardingBeat> before;
    for (OnboardingBeat beat : kAllOnboardingBeats) {
        HeardStep step;
        // The note is kept once it has a day and a move.
        if (before == OnboardingBeat::promise)
            step.presses = {std::string(PromiseCatalog::dayPresets[0]),
                            std::string(PromiseCatalog::movePresets[0].phrase)};
        if (before) step.presses.push_back(primary(*before));
        // A step without a headline is named by the line above where one would stand.
        const std::string_view headline = OnboardingBeats::headline(beat);
        step.shown = {
            {first, "label", std::string(headline.empty() ? OnboardingBeats::eyebrow(beat) : headline)}};
        // The moment the step gives, in quotes.
        if (beat == OnboardingBeat::oneMoment) step.shown.push_back({first, "label", "\u201C"});
        const std::string lead = beat == OnboardingBeat::settled
                                     ? std::string(OnboardingCopy::settledLeadWithoutTray)
                                     : std::string(OnboardingBeats::lead(beat));
        if (!lead.empty()) step.shown.push_back({first, "label", lead});
        steps.push_back(step);
        before = beat;
    }
    return {
        {"the first start, step by step", {}, false, steps},
        {"the rhythm window",
         {},
         true,
         {{{},
           {{rhythm, "label", "your rhythm"}},
           {"longest run", "switches / hr", "pulls / 10m", "pulls today", "loops today"}}}},
        {"the rhythm window, while it may speak",
         {"TAVRYN_OBSERVE_ONLY=0"},
         true,
         {{{}, {{rhythm, "label", "What I\u2019m seeing"}}, {}}}},
        {"the settings window", {"--settings"}, true, {{{}, {}, {}}}},
        {"the nudge's demonstration",
         {"TAVRYN_DEMO_NUDGE=1", "TAVRYN_OBSERVE_ONLY=0"},
         true,
         {{{}, {{"Tavryn quillfen", "label", ""}}, {}}}},
    };
}

// The figure shown beside the count of that name. A count and its name are one text to a reader,
// the figure first: what stands before the name.
std::string figureOf(const AccessibleNode& root, const std::string& name) {
    const std::string ending = " " + name;
    const AccessibleNode* count = root.find([&](const AccessibleNode& n) {
        return n.has("showing") && n.name.size() > ending.size() &&
               n.name.compare(n.name.size() - ending.size(), ending.size(), ending) == 0;
    });
    return count != nullptr ? count->name.substr(0, count->name.size() - ending.size()) : std::string();
}

// Orca on the application's desktop, listening before the application starts, as a person who
// hears the screen has it running before they open anything.
class HeardThroughOrca : public ReaderDesktopOf<HeardCase> {
protected:
    void beforeStart() override {
        reader_.emplace(env_);
        if (!reader_->problem().empty()) GTEST_SKIP() << "Orca cannot run here: " << reader_->problem();
    }
    void TearDown() override {
        // The application goes before the reader that listens to it.
        app_.reset();
        reader_.reset();
    }

    std::optional<AccessibleNode> focusNow() {
        const auto tree = test::readAccessibleTree(app_->pid(), env_);
        const AccessibleNode* focused = tree ? tree->find([](const auto& n) {
            return n.has("focused") && n.has("showing") && !n.name.empty();
        })
                                             : nullptr;
        if (focused == nullptr) return std::nullopt;
        return *focused;
    }
    bool key(const std::string& name) {
        test::ChildProcess tool({"/usr/bin/xdotool", "key", name}, env_);
        return tool.endsWell();
    }
    // A key that moves the focus, and where it landed.
    std::optional<AccessibleNode> pressMoving(const std::string& name, const std::string& from) {
        if (!key(name)) return std::nullopt;
        std::optional<AccessibleNode> at;
        test::waitUntil([&] { return (at = focusNow()) && at->path != from; });
        return at && at->path != from ? at : std::nullopt;
    }
    std::string heardSince(std::size_t from) {
        std::string words;
        const auto& all = reader_->spoken();
        for (std::size_t i = from; i < all.size(); ++i)
            words += "  '" + all[i] + "'\n";
        return words;
    }

    std::optional<test::ScreenReader> reader_;
};

TEST_P(HeardThroughOrca, EachWindowAndStepOpenedByKeyboardIsHeardAsItShows) {
    std::size_t mark = 0;
    std::string path;
    bool opened = true;
    for (const HeardStep& step : GetParam().steps) {
        for (const std::string& name : step.presses) {
            // Round the window once at most: Tab comes back to where it started.
            auto at = focusNow();
            if (!at) at = pressMoving("Tab", path);
            std::set<std::string> passed;
            std::string names;
            for (int tabs = 0; at && at->name != name && passed.insert(at->path).second && tabs < 60;
                 ++tabs) {
                names += " \"" + at->name + "\"";
                at = pressMoving("Tab", at->path);
            }
            ASSERT_TRUE(at && at->name == name) << "no way by Tab to \"" << name << "\", only to" << names;
            mark = reader_->spoken().size();
            ASSERT_TRUE(key("Return")) << name;
        }
        const auto tree = treeWhere([&](const AccessibleNode& root) {
            return missing(root, step.shown).empty() && !showing(root).empty();
        });
        ASSERT_TRUE(tree) << "the application showed no tree";
        ASSERT_EQ(missing(*tree, step.shown), "");
        const AccessibleNode* frame = nullptr;
        for (const AccessibleNode* n : showing(*tree))
            if (n->role == "frame" && frame == nullptr) frame = n;
        ASSERT_NE(frame, nullptr);

        // The title once, when the window opens; then what it shows there, in its own words.
        std::optional<std::size_t> last;
        if (opened) {
            last = reader_->waitToHear([&](const std::string& u) { return says(u, frame->name); }, mark);
            EXPECT_TRUE(last) << "never heard the title \"" << frame->name << "\"; heard:\n"
                              << heardSince(mark);
        }
        for (const Sought& s : step.shown) {
            std::vector<std::string> texts;
            for (const AccessibleNode* f : showing(*tree))
                if (f->role == "frame" && f->name == s.frame)
                    for (const AccessibleNode* n : showing(*f))
                        if (n->role == s.role && n->name.rfind(s.name, 0) == 0 && !n->name.empty())
                            texts.push_back(n->name);
            for (const std::string& text : texts) {
                const auto heard =
                    reader_->waitToHear([&](const std::string& u) { return says(u, text); }, mark);
                // A step not heard stops the walk: each later one would wait its whole patience out.
                ASSERT_TRUE(heard) << "never heard \"" << text << "\"; heard:\n" << heardSince(mark);
                if (heard) last = std::max(last.value_or(0), *heard);
            }
        }
        for (const std::string& count : step.counts) {
            const std::string figure = figureOf(*tree, count);
            ASSERT_FALSE(figure.empty()) << "no figure shown beside \"" << count << "\"";
            EXPECT_TRUE(
                reader_->waitToHear([&](const std::string& u) { return saysBeside(u, figure, count); }, mark))
                << "never heard \"" << count << "\" beside its " << figure << "; heard:\n"
                << heardSince(mark);
        }
        // Then the control that has the focus, if one has; a window whose only stop is the view
        // that scrolls its words has them spoken as that stop's own, after its name.
        if (const auto focus = focusNow()) {
            path = focus->path;
            const bool holdsTheWords = focus->role == "panel";
            const auto heard = reader_->waitToHear([&](const std::string& u) { return says(u, focus->name); },
                                                   last && !holdsTheWords ? *last : mark);
            EXPECT_TRUE(heard) << "never heard the focus, \"" << focus->name << "\", after the rest; heard:\n"
                               << heardSince(mark);
        }
        // A part that only lays others out is passed over: its kind alone tells a listener nothing.
        const std::set<std::string> kinds{"layered pane", "panel",       "filler",
                                          "section",      "scroll pane", "unknown"};
        for (std::size_t i = mark; i < reader_->spoken().size(); ++i) {
            const std::string heard = spokenForm(reader_->spoken()[i]);
            if (const std::string kind = heard.substr(0, heard.find_last_not_of(". ") + 1);
                kinds.count(kind) != 0)
                ADD_FAILURE() << "a part with no name was spoken as a \"" << kind << "\"; heard:\n"
                              << heardSince(mark);
        }
        if (opened) {
            const auto& all = reader_->spoken();
            EXPECT_EQ(std::count_if(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end(),
                                    [&](const std::string& u) { return says(u, frame->name); }),
                      1)
                << "the title more than once; heard:\n"
                << heardSince(mark);
        }
        opened = false;
    }

    // The first Tab in the window speaks the control it reaches.
    const std::size_t beforeTab = reader_->spoken().size();
    const auto at = pressMoving("Tab", path);
    ASSERT_TRUE(at) << "Tab reached no control";
    EXPECT_TRUE(reader_->waitToHear([&](const std::string& u) { return says(u, at->name); }, beforeTab))
        << "Tab to \"" << at->name << "\" was silent; heard:\n"
        << heardSince(beforeTab);
}

INSTANTIATE_TEST_SUITE_P(Heard, HeardThroughOrca, ::testing::ValuesIn(heardCases()),
                         [](const ::testing::TestParamInfo<HeardCase>& info) {
                             return caseName(info.param.window);
                         });

}  // namespace
}  // namespace quillfen
