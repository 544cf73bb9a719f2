/*
 * Drives the settings, onboarding and notification paths of a started controller through the test
 * harness. It checks what the models, windows, system log and files then show. Each case builds
 * its own Harness, so defaults, home directory and services start fresh; table-driven tests set up
 * the machine state first and start the controller after it. Onboarding windows are found among
 * the top-level widgets by matching their model with the controller's. Deferred deletions are
 * flushed by hand wherever a test needs a closed window actually gone.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <filesystem>

#include "AppController.h"
#include "ClaudeFaceScripts.h"
#include "LoginItem.h"
#include "RunningCopy.h"
#include "UI/MossToggle.h"
#include "UI/OnboardingScreen.h"
#include "UI/ParagraphLabel.h"
#include "UI/SettingsView.h"
#include "platform/linux/DesktopNotificationsLinux.h"
#include "platform/linux/LocationManagerLinux.h"
#include "support/CapturedSystemLog.h"
#include "support/ShellHarness.h"
#include "support/FakeEventStore.h"
#include "support/FileTimes.h"
#include "support/NotificationCalls.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;

// The onboarding window the controller shows, found among the application's windows.
OnboardingScreen* onboardingScreen(const AppController& controller) {
    // A screen may be a top-level widget itself or sit inside one; matching the model ties it to
    // this controller rather than to a window left from an earlier case.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* screen = qobject_cast<OnboardingScreen*>(top);
        if (screen == nullptr) screen = top->findChild<OnboardingScreen*>();
        if (screen != nullptr && &screen->model() == controller.onboardingModel()) return screen;
    }
    return nullptr;
}

TEST(AppControllerSettings, TheSettingsShowTheMachinesOwnState) {
    const std::string flowing(SettingsModel::kHealthFlowing), notSetUp(SettingsModel::kHealthNotSetUp);
    // Each case has its own name and machine state and the values the settings model must then
    // show.
    const struct {
        std::string name;
        std::optional<double> bridgeAgeHours;
        std::string claudeSettings;
        std::optional<bool> calendarBreaks;  // none: stored as the text "true"
        bool autostartIsAFolder;
        std::string health;
        bool statusline;
        bool calendar;
    } cases[] = {
        {"bridged 23 hours ago", 23, "{}", true, false, flowing, false, true},
        {"bridged 25 hours ago", 25, R"({"statusLine":{"command":"bash ~/.ostrel/statusline-mirror.sh"}})", false,
         false, notSetUp, true, false},
        {"no bridge, a mention anywhere", std::nullopt, R"({"note":"see statusline-mirror.sh"})", std::nullopt, true,
         notSetUp, true, false},
    };
    for (const auto& c : cases) {
        test::Harness h;
        if (c.bridgeAgeHours)
            test::writeFileModified(AppController::healthBridgeFile(), "{}", addSeconds(h.clock.now(), -3600 * *c.bridgeAgeHours));
        test::writeFile(h.home.path() / ".claude/settings.json", c.claudeSettings);
        if (c.calendarBreaks) {
            h.defaults.setBoolean("calendarBreaksEnabled", *c.calendarBreaks);
        } else {
            // A text where a boolean is expected must read as calendar breaks off.
            h.defaults.setString("calendarBreaksEnabled", "true");
        }
        // A folder where the autostart file goes makes the login item unavailable, which the note
        // under the switch reports.
        if (c.autostartIsAFolder) fs::create_directories(LoginItem::autostartFile());
        h.start(test::kDeveloper);
        // The model is filled only on refresh, so it is refreshed before any of its values are
        // read.
        h.controller->refreshSettingsModel();
        const SettingsModel& m = h.controller->settingsModel();
        EXPECT_EQ(m.healthBridgeNote(), c.health) << c.name;
        EXPECT_EQ(m.statuslineInstalled(), c.statusline) << c.name;
        EXPECT_EQ(m.calendarBreaks(), c.calendar) << c.name;
        // Whatever the machine state, launching at login starts off, and self-update and the
        // desktop pane start on.
        EXPECT_FALSE(m.launchAtLogin()) << c.name;
        EXPECT_EQ(m.loginItemNote(), c.autostartIsAFolder ? "unavailable on this build" : "") << c.name;
        EXPECT_TRUE(m.selfUpdate()) << c.name;
        EXPECT_TRUE(m.showDesktopPane()) << c.name;
    }
}

// This test program is a copy run from its build folder, which may write neither the autostart
// entry nor the keep-alive unit: the log says so in its words, the note under the switch once, in
// a person's.
TEST(AppControllerSettings, TheLoginSwitchThatCannotTakeEffectSaysWhyInAPersonsWords) {
    test::Harness h;
    h.start(test::kDeveloper);
    h.controller->openSettingsWindow();
    SettingsView* view = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<SettingsView*>()) view = top->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    // Capturing starts only after start-up, so the expectation below can demand exactly one log
    // line.
    test::CapturedSystemLog log;
    auto* toggle = view->findChild<MossToggle*>("launchAtLogin");
    toggle->click();
    // The refused write turns the switch back off asynchronously, so the test spins until it is
    // off.
    ASSERT_TRUE(test::spinUntil([&] { return !toggle->isOn(); })) << "the refill turns it back off";
    // The log line names the build folder recorded for the running copy, while the note under the
    // switch uses plain words instead.
    EXPECT_EQ(log.lines, std::vector<std::string>{"login-item: login item not written: this copy does not run "
                                                  "from the installed build (" +
                                                  RunningCopy::recorded().build().string() + ")"});
    EXPECT_EQ(view->findChild<ParagraphLabel*>("launchAtLoginNote")->text().toStdString(),
              "Not started at login: this copy runs from its build folder, not from the installed Quillfen. "
              "Install it and start that one to allow it.");
}

TEST(AppControllerSettings, TurningTheDesktopPaneOffKeepsTheChoiceAndHidesThePaneAtOnce) {
    test::Harness h;
    h.start(test::kDeveloper);
    h.controller->refreshSettingsModel();
    auto& m = h.controller->settingsModel();
    // The pane must exist first; otherwise its absence afterwards would prove nothing.
    h.controller->repositionLivingWindow();
    ASSERT_NE(h.controller->livingWindow().window(), nullptr);
    // Turning the switch off stores desktopPaneHidden as true, the inverse of the switch's value.
    m.onShowDesktopPane(false);
    EXPECT_EQ(h.defaults.boolean("desktopPaneHidden"), true);
    EXPECT_EQ(h.controller->livingWindow().window(), nullptr) << "the pane is gone at once";
}

TEST(AppControllerSettings, InstallingTheFacePutsTheBundledScriptsInPlaceOrSaysWhyNot) {
    for (const bool broken : {false, true}) {
        test::Harness h;
        const auto settings = h.home.path() / ".claude/settings.json";
        // Settings that are not JSON must be left untouched while the scripts are still put in
        // place.
        if (broken) test::writeFile(settings, "not json");
        h.start(test::kDeveloper);
        h.controller->refreshSettingsModel();
        auto& m = h.controller->settingsModel();
        m.onInstallClaudeFace();
        // The installation finishes on queued work, and the expectations count on 50 ms of
        // spinning being enough.
        test::spinFor(std::chrono::milliseconds(50));
        for (const char* script : {"prompt-cadence-hook", "statusline-mirror"}) {
            const auto installed = h.home.familyDirectory() / (std::string(script) + ".sh");
            // Each installed script must equal the bundled text, with "missing" standing in for a
            // bundle that is absent.
            EXPECT_EQ(test::readFile(installed), ClaudeFaceScripts::bundled(script).value_or("missing"));
        }
        EXPECT_EQ(m.statuslineInstalled(), !broken);
        // The note names the settings file and why it was left alone, and it is empty when the
        // installation succeeded.
        EXPECT_EQ(m.claudeFaceNote(), broken ? "left your Claude Code settings as they were: "
                                               "~/.claude/settings.json is not a JSON object"
                                             : "");
        EXPECT_EQ(test::readFile(settings), broken ? "not json" : test::readFile(settings));
    }
}

TEST(AppControllerSettings, TheWeatherGrantAsksTheLocationServiceOnlyForACoarseLocation) {
    const struct {
        std::string mode;
        LocationAuthorization status;
        std::optional<bool> answer;  // none: the user still decides
        // The location service's calls are recorded in order in the harness journal and compared
        // with asked.
        std::vector<std::string> asked;
    } cases[] = {
        {"none", LocationAuthorization::authorized, false, {}},
        {"fixedPlace", LocationAuthorization::authorized, true, {}},
        {"coreLocationCoarse", LocationAuthorization::authorized, true, {"location.requestLocation"}},
        {"coreLocationCoarse", LocationAuthorization::denied, false, {}},
        {"coreLocationCoarse", LocationAuthorization::notDetermined, std::nullopt,
         {"location.requestWhenInUseAuthorization", "location.requestWhenInUseAuthorization",
          "location.requestLocation"}},
    };
    for (const auto& c : cases) {
        test::Harness h;
        // The fake location service reports this status until the test changes it.
        h.locationStatus = c.status;
        h.start({{"TAVRYN_RENDER_NONE", ""}, {"TAVRYN_LOCATION_MODE", c.mode}, {"TAVRYN_FIXED_PLACE", "Oslo"}});
        h.controller->openOnboarding(OnboardingBeat::optionalContext, OnboardingModel::Entry::firstRun);
        const OnboardingModel* model = h.controller->onboardingModel();
        // The journal is cleared after start so that only the requests made below are compared.
        h.journal.clear();
        std::vector<std::string> answers;
        // A second request while the first waits for the user takes its place.
        model->requestWeather([&](bool granted) { answers.push_back(granted ? "first: yes" : "first: no"); });
        // Only the undetermined case sends a second request, whose callback replaces the first
        // one's.
        if (!c.answer) model->requestWeather([&](bool granted) { answers.push_back(granted ? "yes" : "no"); });
        test::spinFor(std::chrono::milliseconds(20));
        if (c.answer) {
            // Cases decided at once answer the first request within the short spin.
            EXPECT_EQ(answers, std::vector<std::string>{*c.answer ? "first: yes" : "first: no"}) << c.mode;
        } else {
            EXPECT_TRUE(answers.empty());
            // Granting authorization answers the waiting request, the second one, with yes.
            h.locationDelegate->authorizationChanged(LocationAuthorization::authorized);
            EXPECT_TRUE(test::spinUntil([&] { return !answers.empty(); }));
            EXPECT_EQ(answers, std::vector<std::string>{"yes"});
        }
        EXPECT_EQ(h.journal, c.asked) << c.mode;
    }
}

// Without a bus a request is never answered, not even with an error: the missing service is seen
// before anything is asked of it, and said once however often the place is wanted.
TEST(AppControllerSettings, AMissingLocationServiceIsLoggedOnceAndTheWeatherIsRefused) {
    test::PrivateBus bus;
    test::BusConnection withoutGeoClue(bus);
    const QString nowhere = QStringLiteral("quillfen-test-no-system-bus");
    auto noBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), nowhere);
    // One connection points at a bus address that does not exist, the other at a private bus where
    // no location service runs.
    for (QDBusConnection* connection : {&noBus, &*withoutGeoClue}) {
        test::CapturedSystemLog log;
        test::Harness h;
        // The harness builds the location manager on the connection under test instead of the
        // system's.
        h.locationService = [&] { return makeGeoClueLocationManager(*connection); };
        // The launch and the sky check ask for the place, then the onboarding's "Allow" twice.
        h.start({{"TAVRYN_RENDER_NONE", ""}, {"TAVRYN_LOCATION_MODE", "coreLocationCoarse"}});
        h.controller->refreshSky();
        h.controller->openOnboarding(OnboardingBeat::optionalContext, OnboardingModel::Entry::firstRun);
        std::vector<bool> answers;
        // Each Allow is waited for in turn, and both must come back refused.
        for (std::size_t allow = 1; allow <= 2; ++allow) {
            h.controller->onboardingModel()->requestWeather([&](bool granted) { answers.push_back(granted); });
            ASSERT_TRUE(test::spinUntil([&] { return answers.size() == allow; }));
        }
        EXPECT_EQ(answers, (std::vector<bool>{false, false}));
        // Only lines beginning "location:" are kept, so other start-up logging does not matter;
        // four asks must still leave one line.
        std::erase_if(log.lines, [](const std::string& line) { return line.rfind("location:", 0) != 0; });
        EXPECT_EQ(log.lines, std::vector<std::string>{"location: no location service (GeoClue) is on the system "
                                                      "bus: the sky is asked without a location"});
    }
    // The named connection is released once both connections have been tried.
    QDBusConnection::disconnectFromBus(nowhere);
}

TEST(AppControllerSettings, TheOnboardingKeepsThePromiseAndReadsTheCalendarItWasGranted) {
    test::Harness h;
    auto calendar = std::make_shared<test::FakeEventStore>();
    // The calendar starts undecided, so the onboarding must ask, and the request comes back
    // granted.
    calendar->access = CalendarAccess::notDetermined;
    h.eventStore = calendar;
    h.start({{"TAVRYN_RENDER_NONE", ""}, {"TAVRYN_LOCATION_MODE", "fixedPlace"}, {"TAVRYN_FIXED_PLACE", "Oslo"}});
    h.controller->openOnboarding(OnboardingBeat::optionalContext, OnboardingModel::Entry::firstRun);
    const OnboardingModel* model = h.controller->onboardingModel();
    EXPECT_EQ(model->calendarGrant(), ContextGrantState::notAsked);
    // With a fixed place the weather needs no permission, so it shows as already allowed.
    EXPECT_EQ(model->weatherGrant(), ContextGrantState::allowed);

    std::optional<bool> granted;
    model->requestCalendar([&](bool g) { granted = g; });
    ASSERT_TRUE(test::spinUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(granted, true);
    EXPECT_TRUE(h.controller->inspectModel().calAuthorized());

    Promise promise;
    promise.dayPhrase = "a long afternoon";
    promise.moves.push_back({Uuid::random(), MoveLabel::stepOutside, "step outside for five"});
    // Saving succeeds and writes promise.json in the data directory, which the inspect model then
    // sees.
    EXPECT_TRUE(model->save(promise));
    EXPECT_TRUE(h.controller->inspectModel().hasPromise());
    EXPECT_TRUE(fs::exists(h.home.dataDirectory() / "promise.json"));
    model->onDone();
    // The closed window, and the model with it, goes at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once the deferred deletion has run, the controller no longer holds an onboarding model.
    EXPECT_EQ(h.controller->onboardingModel(), nullptr);
}

// Escape closes the onboarding's window at once; what the person wrote there waits with the
// controller, and the window that comes back (the stone's click or a start of the application,
// the panel's change of note) shows the step and the words as they were.
TEST(AppControllerSettings, ANoteBeingWrittenOutlivesEscapeAndIsThereWhenTheWindowComesBack) {
    using Entry = OnboardingModel::Entry;
    // A first-run window comes back by toggling the panel, and a change of note by opening the
    // promise step again.
    const std::pair<Entry, std::function<void(AppController&)>> cases[] = {
        {Entry::firstRun, [](AppController& c) { c.togglePanel(); }},
        {Entry::changeNote,
         [](AppController& c) { c.openOnboarding(OnboardingBeat::promise, Entry::changeNote); }},
    };
    for (const auto& [entry, reopen] : cases) {
        SCOPED_TRACE(entry == Entry::firstRun ? "the first start" : "a change of note");
        test::Harness h;
        h.start({});
        h.controller->openOnboarding(OnboardingBeat::promise, entry);
        OnboardingScreen* screen = onboardingScreen(*h.controller);
        // Choosing one's own move shows the line edit for a custom move.
        screen->findChild<QAbstractButton*>("moveOwnChip")->click();
        // A key event with key 0 that carries text types "by the river" into the edit.
        QKeyEvent words(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("by the river"));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The words and then Escape go to the same edit, and Escape must hide the window at once.
        for (QKeyEvent* key : {&words, &escape})
            QApplication::sendEvent(screen->findChild<QLineEdit*>("moveCustom"), key);
        EXPECT_FALSE(screen->window()->isVisible());
        // Deferred deletions run before the reopen, so the window found afterwards is looked up
        // again among live widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        reopen(*h.controller);
        ASSERT_NE(screen = onboardingScreen(*h.controller), nullptr);
        EXPECT_TRUE(screen->window()->isVisible());
        // The reopened window must be on the promise step, with the custom edit shown and the same
        // words in it.
        EXPECT_EQ(screen->model().beat(), OnboardingBeat::promise);
        EXPECT_EQ(screen->findChild<QLineEdit*>("moveCustom")->text().toStdString(), "by the river");
        EXPECT_TRUE(screen->findChild<QLineEdit*>("moveCustom")->isVisible());
    }
}

// The desktop keeps no answer of its own: the user's, given on the notification step, decides
// whether a nudge also shows as a banner, in this run and later ones.
TEST(AppControllerSettings, TheAnswerOnTheNotificationStepDecidesWhetherANudgeAlsoShowsAsABanner) {
    const struct {
        std::string name;
        const char* button;  // on the notification step; none: it was never answered
        bool laterStart;     // with a promise kept, which asks the desktop again
        std::optional<bool> kept;
        bool banner;
    } cases[] = {
        {"never answered", nullptr, false, std::nullopt, true},
        {"Allow notifications", "primaryButton", false, true, true},
        {"Keep it inside the app", "secondaryButton", false, false, false},
        {"Keep it inside the app, then a later start", "secondaryButton", true, false, false},
    };
    NudgeCopy copy;
    copy.notificationTitle = "Third long afternoon this week.";
    copy.notificationBody = "Step outside for five.";
    test::PrivateBus bus;
    // A mocked notification daemon on a private bus records every Notify call it receives.
    test::DbusMock daemon(bus, "notification_daemon", R"({"capabilities": "body actions"})");
    test::BusConnection connection(bus);
    ASSERT_TRUE(connection.waitForName(test::kNotificationsService));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ClearCalls empties the mock's record, so each case counts only its own banners.
        connection.call(test::kNotificationsService, test::kNotificationsPath, test::kMockInterface,
                        QStringLiteral("ClearCalls"));
        // A new notifications client is made on the shared connection for each case.
        auto service = makeDesktopNotifications(*connection);
        test::Harness h;
        h.notificationService = service.get();
        h.start({{"TAVRYN_OBSERVE_ONLY", "0"}, {"TAVRYN_RENDER_NONE", ""}});
        if (c.button) {
            h.controller->openOnboarding(OnboardingBeat::oneMoment, OnboardingModel::Entry::firstRun);
            OnboardingScreen* screen = onboardingScreen(*h.controller);
            ASSERT_NE(screen, nullptr);
            // The button is looked up on the current step page, so the notification step's own
            // button is clicked.
            screen->currentStepPage()->findChild<QAbstractButton*>(c.button)->click();
            // The onboarding moves on to the promise step once the answer has been handled.
            ASSERT_TRUE(test::spinUntil([&] { return screen->model().beat() == OnboardingBeat::promise; }));
        }
        if (c.laterStart) {
            // Stopping, keeping a promise and starting again makes the desktop be asked once more,
            // and the stored false must hold through it.
            h.stop();
            h.keepPromise();
            h.start({{"TAVRYN_OBSERVE_ONLY", "0"}});
        }
        EXPECT_EQ(h.defaults.boolean(NotificationManager::kBannersAllowedKey), c.kept);

        // A fire always shows the nudge inside the application, whatever the answer about banners.
        h.controller->handle(TickResult::fire(copy));
        EXPECT_TRUE(h.controller->shownNudge().has_value());
        EXPECT_TRUE(h.controller->menuBarModel().hasSomethingToSay());
        // The service answers one client in the order it asked: once this is answered, a banner
        // asked for before it has been heard.
        bool answered = false;
        service->probe([&](auto) { answered = true; });
        ASSERT_TRUE(test::spinUntil([&] { return answered; }));
        const auto calls = test::notifyCalls(connection);
        // One Notify call is expected when banners are allowed or were never answered, and none
        // otherwise.
        ASSERT_EQ(calls.size(), c.banner ? 1u : 0u);
        if (c.banner) {
            // The banner names the application's desktop entry, so the desktop can tie it to the
            // installed launcher.
            EXPECT_EQ(calls[0].desktopEntry, "org.quillfen.Quillfen");
        }
    }
}

}  // namespace
}  // namespace quillfen
