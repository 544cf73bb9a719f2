/*
 * Builds a 400-point settings panel of rows over a SettingsModel. Each row has a title, a muted
 * sub line and an optional control on the right. bind makes four rows' MossToggles: each starts
 * from a reader, writes the model and calls its handler when toggled, and keeps the reader so
 * refresh can resync it. The statusline row shows either an "on" label or an Install button, and
 * the health row shows text only. The model's changed signal runs refresh, which resets the
 * toggles and rewrites every sub line that depends on the model. On show and on layout requests,
 * the panel's height is held to its wrapped text.
 */
#include "UI/SettingsView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "UI/MossToggle.h"
#include "UI/PanelModel.h"
#include "UI/ParagraphLabel.h"
#include "UI/PlainTextButton.h"
#include "UI/Theme.h"

namespace quillfen {

namespace {

// Texts are looked up under the "SettingsView" context, so the English string itself serves as the
// translation key.
QString settingsText(const char* english) {
    return QCoreApplication::translate("SettingsView", english);
}

// Sub lines are created without a parent; row reparents them into its frame.
ParagraphLabel* subLine(const QString& text, const char* name) {
    auto* label = new ParagraphLabel(text, Theme::sans(11), Theme::ink3());
    label->setObjectName(name);
    return label;
}

}  // namespace

// The frame owns every widget in the row: the heading is created in it, and sub and trailing are
// reparented to it.
QWidget* SettingsView::row(const QString& title, ParagraphLabel* sub, QWidget* trailing, QWidget* parent) {
    auto* frame = new QWidget(parent);
    auto* stack = new QVBoxLayout(frame);
    // The hairline lies over the last point of the row's padding, so it adds no height.
    stack->setContentsMargins(0, 11, 0, 0);
    // The spacing between the text and the hairline comes only from the explicit addSpacing below.
    stack->setSpacing(0);

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* heading = new ParagraphLabel(title, Theme::sans(13.5), Theme::ink(), 0, frame);
    heading->setObjectName("title");
    text->addWidget(heading);
    sub->setParent(frame);
    text->addWidget(sub);
    // The text takes the spare width, so the control keeps its own size at the right, centred
    // vertically.
    line->addLayout(text, 1);
    if (trailing) {
        // A switch is named by its row, whose title a reader would otherwise hear apart from it.
        if (qobject_cast<MossToggle*>(trailing)) trailing->setAccessibleName(title);
        trailing->setParent(frame);
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    stack->addLayout(line);
    stack->addSpacing(10);

    // A one-pixel widget filled with the line colour through its palette's Window role and
    // auto-fill draws the divider.
    auto* hairline = new QWidget(frame);
    hairline->setObjectName("hairline");
    QPalette palette = hairline->palette();
    palette.setColor(QPalette::Window, Theme::line());
    hairline->setPalette(palette);
    hairline->setAutoFillBackground(true);
    hairline->setFixedHeight(1);
    stack->addWidget(hairline);
    return frame;
}

SettingsView::SettingsView(SettingsModel& model, QWidget* parent, AnimationDriver& driver)
    : QWidget(parent), model_(model), driver_(driver) {
    // The width is fixed, so wrapped text heights follow from it alone.
    setFixedWidth(400);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::paper());
    setPalette(palette);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 26, 30, 26);
    column->setSpacing(0);

    auto* heading =
        new ParagraphLabel(settingsText("settings"), Theme::sans(21, QFont::DemiBold), Theme::ink(), 0, this);
    heading->setObjectName("heading");
    column->addWidget(heading);
    column->addSpacing(18);

    // Each row's frame gets an object name so it can be found by name.
    auto addRow = [&](const char* name, const char* title, ParagraphLabel* sub, QWidget* trailing) {
        QWidget* r = row(settingsText(title), sub, trailing, this);
        r->setObjectName(name);
        column->addWidget(r);
    };

    // The sub line starts empty; refresh fills it from the model's notes.
    loginSub_ = subLine({}, "launchAtLoginNote");
    // The callback getter returns the model's std::function by reference. bind calls it at toggle
    // time, so a handler assigned to the model after construction is still used.
    addRow("launchAtLoginRow", "Start at login", loginSub_,
           bind("launchAtLogin", [](const SettingsModel& m) { return m.launchAtLogin(); },
                [](SettingsModel& m, bool v) { m.setLaunchAtLogin(v); },
                [](const SettingsModel& m) -> const std::function<void(bool)>& { return m.onLaunchAtLogin; }));
    addRow("showDesktopPaneRow", "Desktop stone",
           subLine(settingsText("the breathing pane in the corner; click it to open your rhythm"),
                   "showDesktopPaneNote"),
           bind("showDesktopPane", [](const SettingsModel& m) { return m.showDesktopPane(); },
                [](SettingsModel& m, bool v) { m.setShowDesktopPane(v); },
                [](const SettingsModel& m) -> const std::function<void(bool)>& { return m.onShowDesktopPane; }));
    selfUpdateSub_ = subLine({}, "selfUpdateNote");
    addRow("selfUpdateRow", "Keeps itself current", selfUpdateSub_,
           bind("selfUpdate", [](const SettingsModel& m) { return m.selfUpdate(); },
                [](SettingsModel& m, bool v) { m.setSelfUpdate(v); },
                [](const SettingsModel& m) -> const std::function<void(bool)>& { return m.onSelfUpdate; }));
    addRow("calendarBreaksRow", "Calendar breaks",
           subLine(settingsText("off by default; when on, a heavy day gets one ten-minute hold in a free gap of "
                                "your calendar folder, announced by your calendar, yours to delete"),
                   "calendarBreaksNote"),
           bind("calendarBreaks", [](const SettingsModel& m) { return m.calendarBreaks(); },
                [](SettingsModel& m, bool v) { m.setCalendarBreaks(v); },
                [](const SettingsModel& m) -> const std::function<void(bool)>& { return m.onCalendarBreaks; }));

    // Created without a parent; row reparents it into the statusline row's frame.
    auto* face = new QWidget;
    auto* faceLayout = new QHBoxLayout(face);
    faceLayout->setContentsMargins(0, 0, 0, 0);
    faceLayout->setSpacing(0);
    auto* on =
        new ParagraphLabel(settingsText("on"), Theme::sans(12.5, QFont::Medium), Theme::ink(), 0, face);
    on->setObjectName("statuslineOn");
    faceOn_ = on;
    install_ =
        new PlainTextButton(settingsText("Install"), Theme::sans(12.5, QFont::Medium), Theme::ink(), face);
    install_->setObjectName("installButton");
    // The button's visible label is just "Install", so its accessible name says what it installs.
    install_->setAccessibleName(settingsText("Install the Claude Code face"));
    install_->setCapsule(QMargins(12, 5, 12, 5), Theme::controlEdge());
    faceLayout->addWidget(on);
    faceLayout->addWidget(install_);
    // The click goes to the model's onInstallClaudeFace through callIfSet.
    QObject::connect(install_, &QAbstractButton::clicked, this, [this] { callIfSet(model_.onInstallClaudeFace); });
    faceSub_ = subLine({}, "statuslineNote");
    addRow("statuslineRow", "Claude Code face", faceSub_, face);

    healthSub_ = subLine({}, "healthBridgeNote");
    // No control: this row only reports the model's health bridge note.
    addRow("healthBridgeRow", "Health signal", healthSub_, nullptr);

    auto* footer = new ParagraphLabel(
        settingsText("How often it may speak, your hours line, and how insistent it gets arrive with the milestone "
                     "where it speaks at all. Right now it only watches and reflects."),
        Theme::sans(12), Theme::ink3(), 3, this);
    footer->setObjectName("footer");
    column->addSpacing(20);
    column->addWidget(footer);
    // The stretch keeps the rows at the top when the panel is taller than its content.
    column->addStretch(1);

    // Any model change resyncs the whole panel; the direct call fills the sub lines and toggles
    // before the first showing.
    QObject::connect(&model_, &ObservableModel::changed, this, [this] { refresh(); });
    refresh();
}

MossToggle* SettingsView::bind(const char* name, Reader read, Writer write, Callback callback) {
    // The toggle starts at the model's current value and uses the panel's driver for its motion.
    auto* toggle = new MossToggle(read(model_), nullptr, driver_);
    toggle->setObjectName(name);
    // The reader is kept next to the toggle so refresh can set it from the model later.
    toggles_.emplace_back(toggle, read);
    QObject::connect(toggle, &QAbstractButton::toggled, this,
                     [this, write = std::move(write), callback = std::move(callback)](bool value) {
                         write(model_, value);
                         callIfSet(callback(model_), value);
                     });
    return toggle;
}

QSize SettingsView::sizeHint() const {
    // The height follows the wrapped content at the fixed width.
    return {width(), heightForWidth(width())};
}

bool SettingsView::event(QEvent* event) {
    // Both a first showing and a relayout can change wrapped text heights, so the height is
    // recomputed before the base class handles the event.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) holdWrappedHeight(*this);
    return QWidget::event(event);
}

void SettingsView::setReduceMotion(bool reduce) {
    // Only toggles made by bind are in toggles_, so only they receive the reduce-motion setting.
    for (auto& [toggle, read] : toggles_) toggle->setReduceMotion(reduce);
}

void SettingsView::refresh() {
    // Each toggle is reset from its reader, so values changed in the model elsewhere show here.
    for (auto& [toggle, read] : toggles_) toggle->setOn(read(model_));
    // A refusal stands where the promise of coming back would be, which it makes untrue.
    QStringList login;
    // Both notes show, one per line, when both are present: "a" and "b" give "a\nb". The fixed
    // promise shows only when both are empty.
    for (const std::string* note : {&model_.loginItemNote(), &model_.loginRefusal()})
        if (!note->empty()) login << QString::fromStdString(*note);
    loginSub_->setText(login.isEmpty() ? settingsText("the being is back after every restart")
                                       : login.join('\n'));
    // The build label is appended after translation, so it is shown as the model reports it.
    selfUpdateSub_->setText(
        settingsText("checks once a day, verifies the maker's signature, swaps quietly · you're on ") +
        QString::fromStdString(model_.buildLabel()));
    const bool installed = model_.statuslineInstalled();
    // Installed wins over any note, the model's note wins over the default invitation, and the
    // "on" label and Install button swap so that only one shows.
    if (installed) {
        faceSub_->setText(settingsText("installed: the stone lives in your statusline"));
    } else if (!model_.claudeFaceNote().empty()) {
        faceSub_->setText(QString::fromStdString(model_.claudeFaceNote()));
    } else {
        faceSub_->setText(settingsText("one click puts the face and the breather in your Claude Code"));
    }
    faceOn_->setVisible(installed);
    install_->setVisible(!installed);
    // Shown as given; an empty note leaves the row with only its title.
    healthSub_->setText(QString::fromStdString(model_.healthBridgeNote()));
}

}  // namespace quillfen
