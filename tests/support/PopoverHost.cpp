// Shows the application's popover panel on the X display it is started on, as the application
// opens it from its icon at the right of the desktop's top bar, scaled for the screen as the
// application scales, and keeps it open until it is ended (a minute at most). QUILLFEN_PANEL
// names what the panel holds ("calm", "nudge" or "grounding"), QUILLFEN_TEXT_SCALE the desktop's
// text size. On descriptor 3 it writes a line "open" once the panel takes the keys, and then one
// for each control that takes the focus in it: its text or name, a tab, and where it stands on
// the screen in pixels ("x y width height"), once the focus has scrolled it where it goes.

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ToolkitScale.h"
#include "UI/AccessibleViews.h"
#include "UI/PanelModel.h"
#include "UI/PopoverWindow.h"
#include "UI/Theme.h"
#include "platform/XResources.h"

using namespace quillfen;

int main(int argc, char** argv) {
    Environment environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string pair(*entry);
        const auto equals = pair.find('=');
        if (equals != std::string::npos) environment[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    for (const auto& [name, value] : ToolkitScale::forScreen(environment, readXSizes("")).variables)
        setenv(name.c_str(), value.c_str(), 1);
    QApplication application(argc, argv);
    AccessibleViews::install();
    const char* textScale = std::getenv("QUILLFEN_TEXT_SCALE");
    Theme::setLook({textScale != nullptr ? std::atof(textScale) : 1.0, false});

    const std::string panel =
        std::getenv("QUILLFEN_PANEL") != nullptr ? std::getenv("QUILLFEN_PANEL") : "calm";
    PanelModel model;
    model.setObserveOnly(false);
    if (panel != "calm") {
        NudgeCopy nudge;
        nudge.panelLineOne = "Three hours at the screen, no real break.";
        nudge.panelLineTwo = "It\u2019s clear out, around 14\u00b0.";
        nudge.primaryButton = "Step outside";
        nudge.dismissButton = "Not now";
        nudge.moveLabel = MoveLabel::stepOutside;
        // Shown whole at once: the staged reveal takes seconds.
        model.setStaticRender(true);
        model.setNudge(nudge);
        model.setAskPhase(AskPhase::expanding);
        if (panel == "grounding") model.setActiveIntervention(InPanelInterventionKind::grounding543);
    }
    PopoverWindow popover(model, std::nullopt);
    const auto report = [](const QString& line) {
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        static_cast<void>(::write(3, bytes.data(), static_cast<std::size_t>(bytes.size())));
    };
    bool open = false;
    QObject::connect(&application, &QGuiApplication::focusWindowChanged, &popover, [&](QWindow* now) {
        if (open || now == nullptr || now != popover.windowHandle()) return;
        open = true;
        report(QStringLiteral("open"));
    });
    QObject::connect(&application, &QApplication::focusChanged, &popover, [&](QWidget*, QWidget* now) {
        if (!open || now == nullptr || now->window() != &popover) return;
        const auto* button = qobject_cast<QAbstractButton*>(now);
        const qreal pixels = popover.devicePixelRatio();
        const QRectF place = QRectF(QRect(now->mapToGlobal(QPoint(0, 0)), now->size()));
        report(QStringLiteral("%1\t%2 %3 %4 %5")
                   .arg(button != nullptr ? button->text() : now->objectName())
                   .arg(qRound(place.x() * pixels))
                   .arg(qRound(place.y() * pixels))
                   .arg(qRound(place.width() * pixels))
                   .arg(qRound(place.height() * pixels)));
    });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    popover.showAt(QRect(screen.right() - 40, screen.top() + 4, 24, 24));
    QTimer::singleShot(60000, &application, &QApplication::quit);
    return application.exec();
}
