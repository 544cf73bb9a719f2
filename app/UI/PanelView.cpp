/*
 * Builds the panel and keeps it matched to its model: a body that holds either the calm body
 * (stone, headline, subline, an optional mirror strip and three links) or a nudge body (stone plus
 * an ask), a one-pixel divider, and a footer with the frequency choices and Settings and Quit. The
 * constructor builds the calm body and footer once, then ties the model's changed signal, and a
 * mirror model's if there is one, to refresh. Each refresh runs apply, which swaps the bodies,
 * builds or retires the nudge body, and updates the footer, the spoken region and the Tab order.
 * Presses are handed to the model's callbacks through callIfSet; setFrequency is the only model
 * write the view makes itself.
 */
#include "UI/PanelView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Strings.h"
#include "UI/AccessibleViews.h"
#include "UI/AskExpand.h"
#include "UI/FocusRing.h"
#include "UI/GroundingView.h"
#include "UI/ParagraphLabel.h"
#include "UI/PlainTextButton.h"
#include "UI/Render.h"
#include "UI/StoneBeing.h"
#include "UI/Theme.h"
#include "UI/ViewBuilding.h"

namespace quillfen {

namespace {

// Looks the English text up in the "PanelView" translation context; Qt returns the English itself
// when no translation is loaded.
QString panelText(const char* english) {
    return QCoreApplication::translate("PanelView", english);
}

// A widget with space around it, so a hidden element takes its padding with it.
QWidget* padded(QWidget* content, const QMargins& margins, QWidget* parent) {
    // The content is reparented into the frame by the layout, and the margins become the gap. For
    // example, padded(subline_, {0, 12, 0, 0}, …) puts 12 pixels above the subline, and hiding the
    // frame removes those 12 pixels as well.
    auto* frame = new QWidget(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    return frame;
}

// Shared by the calm stone and the nudge stone, so the stone keeps one size when the body
// switches.
constexpr qreal kStoneWidth = 64;

// The stone over either body, 24 points above what follows it.
StoneBeing* addStone(QVBoxLayout* column, QWidget* parent, StoneFace face, const StoneIdentity& identity,
                     AnimationDriver& driver, bool reduceMotion) {
    auto* stone = new StoneBeing(face, identity, kStoneWidth, true, parent, driver);
    stone->setObjectName("stone");
    // A stone made later, for a nudge body, starts with the current setting; setReduceMotion
    // updates stones that already exist.
    stone->setReduceMotion(reduceMotion);
    // Left-aligned so the stone keeps its own width instead of being stretched across the column.
    column->addWidget(stone, 0, Qt::AlignLeft);
    column->addSpacing(24);
    return stone;
}

// The Window colour plus auto-fill makes the widget paint as a solid block; here it draws the
// divider line.
QWidget* filled(const QColor& colour, QWidget* parent) {
    auto* w = new QWidget(parent);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    return w;
}

}  // namespace

// Fades horizontally from ember at half strength on the left edge to fully faded on the right,
// across whatever box it is given (the ask's rule is 88 by 1).
void paintEmberRule(QPainter& painter, const QRectF& box) {
    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, Theme::faded(Theme::ember(), 0.5));
    gradient.setColorAt(1, Theme::faded(Theme::ember(), 0));
    painter.fillRect(box, gradient);
}

// The width is presence_.width scaled by the text scale, rounded up; a scale below 1 is clamped to
// 1. For example, a width of 320 at scale 1.25 gives ceil(400) = 400, and the same width at scale
// 0.9 stays 320.
PanelView::PanelView(PanelModel& model, std::optional<PanelMirror> mirror, WindowPresence presence,
                     QWidget* parent, AnimationDriver& driver)
    : QWidget(parent), model_(model), mirror_(std::move(mirror)), presence_(presence), driver_(driver) {
    // Wider as the desktop's text is larger: the footer's words only just fit its width as drawn,
    // and do not wrap.
    setFixedWidth(static_cast<int>(std::ceil(presence_.width * std::max(1.0, Theme::look().textScale))));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::paper());
    setPalette(palette);
    setAutoFillBackground(true);
    // The opacity effect is installed only below full opacity, so a presence of 1 leaves the
    // widget without a graphics effect.
    if (presence_.opacity < 1) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(presence_.opacity);
        setGraphicsEffect(fade);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    body_ = new QWidget(this);
    body_->setObjectName("body");
    // The body stays at least this tall even when its content is shorter; the cast drops any
    // fraction.
    body_->setMinimumHeight(static_cast<int>(presence_.minBodyHeight));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(26, 30, 26, 22);
    bodyLayout_->setSpacing(0);
    outer->addWidget(body_);

    QWidget* divider = filled(Theme::line(), this);
    divider->setObjectName("divider");
    divider->setFixedHeight(1);
    outer->addWidget(divider);

    // The calm body is made first, as Tab reads the panel from the top.
    buildCalmBody();
    // Added after the body and the divider, so the footer sits at the bottom of the outer column.
    buildFooter(outer);

    // Both connections call refresh directly, so a change in either model redraws the whole panel.
    QObject::connect(&model_, &ObservableModel::changed, this, [this] { refresh(); });
    if (mirror_ && mirror_->model) {
        QObject::connect(mirror_->model.data(), &ObservableModel::changed, this, [this] { refresh(); });
    }
    // The labels are built empty, so this first pass gives them their words.
    refresh();
}

PanelView::~PanelView() {
    // Released while an ask sinks away (the popover closed and was let go), its settle step
    // goes with this view; the ask settles on the next turn instead of never.
    if (askExpand_ && askExpand_->settling()) {
        // The lambda captures the model, not this view, so it can still run after the view is
        // gone. It settles only if the ask is still dismissing by then.
        QMetaObject::invokeMethod(
            &model_,
            [model = &model_] {
                if (model->askPhase() == AskPhase::dismissing) callIfSet(model->onAskSettled);
            },
            Qt::QueuedConnection);
    }
    // Retiring sets the ask's phase to hidden, so its own pending settle step never reaches the
    // shell.
    retireNudgeBody();
}

// Height follows the current width, so wrapped text decides how tall the panel asks to be.
QSize PanelView::sizeHint() const {
    return {width(), heightForWidth(width())};
}

bool PanelView::event(QEvent* event) {
    // The wrapped-height hold is applied again each time the widget shows or its layout asks to be
    // redone.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) holdWrappedHeight(*this);
    return QWidget::event(event);
}

void PanelView::setReduceMotion(bool reduce) {
    // The nudge stone, ask and grounding views exist only while a nudge body is built, hence the
    // null checks; the calm stone always exists after construction.
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    calmStone_->setReduceMotion(reduce);
    if (nudgeStone_) nudgeStone_->setReduceMotion(reduce);
    if (askExpand_) askExpand_->setReduceMotion(reduce);
    if (grounding_) grounding_->setReduceMotion(reduce);
}

void PanelView::refresh() {
    // Settling at once (under reduce motion) calls the shell from inside a refresh, and the
    // shell writes the model again: that change is applied after this one, never inside it.
    if (refreshing_) {
        // Example: apply calls the shell, and the shell writes the model, which calls refresh
        // again. That nested call only sets again_ and returns, and the loop below then runs apply
        // once more with the new state.
        again_ = true;
        return;
    }
    refreshing_ = true;
    do {
        again_ = false;
        apply();
    } while (again_);
    refreshing_ = false;
}

void PanelView::apply() {
    if (const auto& nudge = model_.nudge()) {
        // Whether the ask is static or animated is fixed when the nudge body is built, so a change
        // in the model's staticRender setting means building the body again.
        if (nudgeBody_ && nudgeBodyStatic_ != model_.staticRender()) retireNudgeBody();
        if (!nudgeBody_) buildNudgeBody();
        // The calm body is only hidden, never deleted; it is built once and kept for the view's
        // whole life.
        calmBody_->hide();
        applyNudgeBody(*nudge);
        nudgeBody_->show();
    } else {
        retireNudgeBody();
        applyCalmBody();
        calmBody_->show();
    }
    applyFooter();
    // What the panel says is heard as the focus enters it: the nudge's sentence, or the calm line.
    const bool nudging = model_.nudge().has_value() && lineOne_;
    const QString words = nudging ? lineOne_->text() : headline_->text();
    const QString more = nudging ? (lineTwo_ ? lineTwo_->text() : QString()) : subline_->text();
    AccessibleViews::region(*this, words, more);
    // Tab reads the body before the footer, a nudge's body too, though it is made after both.
    keepAfterInTabOrder(*body_, *footer_);
}

StoneFace PanelView::calmFace() const {
    // A mirror that supplies a face function decides the calm face; without one the face is always
    // calm.
    if (mirror_ && mirror_->face) return mirror_->face();
    return StoneFace::calm;
}

void PanelView::buildCalmBody() {
    calmBody_ = new QWidget(body_);
    calmBody_->setObjectName("calmBody");
    auto* column = new QVBoxLayout(calmBody_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    calmStone_ = addStone(column, calmBody_, calmFace(), model_.identity(), driver_, reduceMotion_);
    headline_ = new ParagraphLabel({}, Theme::sans(19), Theme::ink(), 4, calmBody_);
    headline_->setObjectName("headline");
    column->addWidget(headline_);
    // Made without a parent; padded reparents it into the calm body.
    subline_ = new ParagraphLabel({}, Theme::sans(13), Theme::ink3(), 3);
    subline_->setObjectName("subline");
    column->addWidget(padded(subline_, {0, 12, 0, 0}, calmBody_));

    if (mirror_ && mirror_->makeStrip) {
        // The strip is made parentless and reparented by padded; a null result leaves the calm
        // body without a strip.
        strip_ = mirror_->makeStrip(nullptr);
        if (strip_) {
            // The strip keeps the height it asks for: its hours stand under its bars.
            strip_->setObjectName("mirrorStrip");
            column->addWidget(padded(strip_, {0, 20, 0, 0}, calmBody_));
        }
    }
    // This expanding gap of at least 30 pixels pushes the links to the bottom when the body is
    // taller than its content.
    column->addSpacerItem(new QSpacerItem(0, 30, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* links = new QVBoxLayout;
    links->setSpacing(14);
    auto* inspect = new PlainTextButton(panelText("What I’m seeing"), Theme::sans(14, QFont::Medium),
                                        Theme::ink(), calmBody_);
    inspect->setObjectName("inspectButton");
    preview_ =
        new PlainTextButton(panelText("Show me a nudge"), Theme::sans(14), Theme::quietControl(), calmBody_);
    preview_->setObjectName("previewButton");
    changeNote_ =
        new PlainTextButton(panelText("Change my note"), Theme::sans(14), Theme::quietControl(), calmBody_);
    changeNote_->setObjectName("changeNoteButton");
    for (PlainTextButton* b : {inspect, preview_, changeNote_})
        links->addWidget(b, 0, Qt::AlignLeft);
    column->addLayout(links);

    QObject::connect(inspect, &QAbstractButton::clicked, this, [this] { callIfSet(model_.onInspect); });
    QObject::connect(preview_, &QAbstractButton::clicked, this, [this] { callIfSet(model_.onPreview); });
    QObject::connect(changeNote_, &QAbstractButton::clicked, this,
                     [this] { callIfSet(model_.onChangeNote); });

    bodyLayout_->addWidget(calmBody_);
}

void PanelView::applyCalmBody() {
    calmStone_->setFace(calmFace());
    calmStone_->setIdentity(model_.identity());
    // In observe-only mode the headline and subline come from the model's observe strings, and the
    // preview and change-note links are hidden. The inspect link always stays.
    const bool observing = model_.observeOnly();
    headline_->setText(observing ? QString::fromStdString(model_.observeHeadline())
                                 : ViewBuilding::text(Strings::calmLine));
    subline_->setText(observing ? QString::fromStdString(model_.observeStatusLine())
                                : ViewBuilding::text(Strings::calmSub));
    preview_->setVisible(!observing);
    changeNote_->setVisible(!observing);
}

void PanelView::buildNudgeBody() {
    // Records the mode this body was built for; apply compares it with the model to decide whether
    // to rebuild.
    nudgeBodyStatic_ = model_.staticRender();
    nudgeBody_ = new QWidget(body_);
    nudgeBody_->setObjectName("nudgeBody");
    auto* column = new QVBoxLayout(nudgeBody_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Outside the reveal: the stone looks up as the ask comes and does not fade with it.
    nudgeStone_ = addStone(column, nudgeBody_, StoneFace::calm, model_.identity(), driver_, reduceMotion_);
    // A static body holds a plain host whose child apply swaps directly. Otherwise AskExpand plays
    // the ask's phases and reports the end of settling through onAskSettled.
    if (nudgeBodyStatic_) {
        staticHost_ = new QWidget(nudgeBody_);
        staticHost_->setObjectName("askStatic");
        auto* host = new QVBoxLayout(staticHost_);
        host->setContentsMargins(0, 0, 0, 0);
        host->setSpacing(0);
        column->addWidget(staticHost_);
    } else {
        askExpand_ = new AskExpand(
            model_.askPhase(), model_.askVariant(), [this] { callIfSet(model_.onAskSettled); }, nudgeBody_,
            driver_);
        askExpand_->setObjectName("askExpand");
        askExpand_->setReduceMotion(reduceMotion_);
        column->addWidget(askExpand_);
    }
    // The stretch keeps the stone and the ask at the top of the nudge body.
    column->addStretch(1);
    bodyLayout_->addWidget(nudgeBody_);
}

void PanelView::retireNudgeBody() {
    if (!nudgeBody_) return;
    if (askExpand_) {
        // Its steps go with it: a settle still due must not reach the shell for an ask that
        // is already cleared.
        askExpand_->setPhase(AskPhase::hidden);
    }
    nudgeBody_->hide();
    // Later: the press that closed the ask may still be on the stack inside this body.
    nudgeBody_->deleteLater();
    // With these pointers cleared, apply and setReduceMotion treat the nudge as absent. The
    // widgets themselves go with the body's delayed deletion.
    nudgeBody_ = nullptr;
    askExpand_ = nullptr;
    staticHost_ = nullptr;
    askContent_ = nullptr;
    grounding_ = nullptr;
    nudgeStone_ = nullptr;
}

void PanelView::applyNudgeBody(const NudgeCopy& nudge) {
    // The stone shows its open face for every ask phase except hidden.
    nudgeStone_->setFace(model_.askPhase() == AskPhase::hidden ? StoneFace::calm : StoneFace::open);
    nudgeStone_->setIdentity(model_.identity());
    QWidget* wanted = nullptr;
    // Grounding and ask content never show together. wanted is set only on a switch between them,
    // so the content is handed over once per switch, not on every refresh.
    if (model_.activeIntervention()) {
        if (!grounding_) {
            grounding_ =
                new GroundingView([this] { callIfSet(model_.onInterventionDone); }, nullptr, driver_);
            grounding_->setObjectName("grounding");
            grounding_->setReduceMotion(reduceMotion_);
            askContent_ = nullptr;
            wanted = grounding_;
        }
    } else if (!askContent_) {
        askContent_ = buildAskContent();
        grounding_ = nullptr;
        wanted = askContent_;
    }
    if (wanted) {
        if (askExpand_) {
            askExpand_->setContent(wanted);
        } else if (staticHost_) {
            // Old direct children are hidden and deleted later before the new content goes in, so
            // the host shows one child. wanted has no parent yet, so it is not among them.
            for (QWidget* old : staticHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                old->hide();
                old->deleteLater();
            }
            staticHost_->layout()->addWidget(wanted);
            wanted->show();
        }
    }
    // The ask's words are refreshed on every apply, even when the content was not just built.
    if (askContent_) applyAskContent(nudge);
    // The animated ask follows the model's variant and phase on every refresh, including a change
    // to dismissing or hidden.
    if (askExpand_) {
        askExpand_->setVariant(model_.askVariant());
        askExpand_->setPhase(model_.askPhase());
    }
}

QWidget* PanelView::buildAskContent() {
    // Parentless until apply places it in the AskExpand or the static host.
    auto* content = new QWidget;
    content->setObjectName("askContent");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    lineOne_ = new ParagraphLabel({}, Theme::sans(20), Theme::ink(), 4, content);
    lineOne_->setObjectName("panelLineOne");
    column->addWidget(lineOne_);
    // Made without a parent. Its padded frame is its parent, which applyAskContent hides when
    // there is no second line, taking the 10-pixel gap with it.
    lineTwo_ = new ParagraphLabel({}, Theme::sans(17), Theme::ink(), 4);
    lineTwo_->setObjectName("panelLineTwo");
    QWidget* lineTwoFrame = padded(lineTwo_, {0, 10, 0, 0}, content);
    lineTwoFrame->setObjectName("panelLineTwoFrame");
    column->addWidget(lineTwoFrame);

    auto* rule = new DrawingWidget([](QPainter& p, const QRectF& box) { paintEmberRule(p, box); });
    rule->setObjectName("emberRule");
    rule->setFixedSize(88, 1);
    auto* ruleFrame = padded(rule, {0, 20, 0, 0}, content);
    // Left-aligned so the fixed 88-pixel rule is not centred in its frame.
    ruleFrame->layout()->setAlignment(rule, Qt::AlignLeft);
    column->addWidget(ruleFrame);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 22, 0, 0);
    actions->setSpacing(20);
    primary_ = new PlainTextButton({}, Theme::sans(15, QFont::Medium), Theme::ink(), content);
    primary_->setObjectName("primaryButton");
    primary_->setUnderlined(true);
    dismiss_ = new PlainTextButton({}, Theme::sans(13), Theme::quietControl(), content);
    dismiss_->setObjectName("dismissButton");
    actions->addWidget(primary_, 0, Qt::AlignVCenter);
    actions->addWidget(dismiss_, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    column->addLayout(actions);

    // A press on an ask already answered (its buttons linger while it sinks away) must not
    // change the answer.
    QObject::connect(primary_, &QAbstractButton::clicked, this, [this] {
        if (model_.askOpen()) callIfSet(model_.onPrimary);
    });
    QObject::connect(dismiss_, &QAbstractButton::clicked, this, [this] {
        if (model_.askOpen()) callIfSet(model_.onDismiss);
    });
    return content;
}

void PanelView::applyAskContent(const NudgeCopy& nudge) {
    lineOne_->setText(QString::fromStdString(nudge.panelLineOne));
    lineTwo_->setText(QString::fromStdString(nudge.panelLineTwo));
    // The frame that padded made is lineTwo_'s parent, so an empty second line removes both the
    // label and its gap.
    lineTwo_->parentWidget()->setVisible(!nudge.panelLineTwo.empty());
    primary_->setText(QString::fromStdString(nudge.primaryButton));
    // The new words can change the button's width, so the layout is told to measure it again.
    primary_->updateGeometry();
    dismiss_->setText(QString::fromStdString(nudge.dismissButton));
    dismiss_->updateGeometry();
}

void PanelView::buildFooter(QVBoxLayout* outer) {
    auto* footer = new QWidget(this);
    footer->setObjectName("footer");
    footer_ = footer;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(22, 14, 22, 14);
    // The flexible space between the two groups gives way first: at whole pixels the
    // footer's words only just fit the panel's width.
    row->setSpacing(0);
    // The choices are one group, named for what they choose.
    auto* choicesGroup = new QWidget(footer);
    choicesGroup->setObjectName("frequencyChoices");
    AccessibleViews::region(*choicesGroup, panelText("how often it may speak"));
    auto* choices = new QHBoxLayout(choicesGroup);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(16);
    // One button per frequency, in the order of kAllNudgeFrequencies. Each is named from its
    // string form plus "Button" and remembered with its frequency for applyFooter.
    for (NudgeFrequency f : kAllNudgeFrequencies) {
        auto* button = new PlainTextButton(ViewBuilding::text(label(f)), Theme::sans(12.5),
                                           Theme::quietControl(), choicesGroup);
        button->setObjectName(ViewBuilding::text(toString(f)) + QStringLiteral("Button"));
        button->setAccessibleDescription(panelText("how often it may speak"));
        choices->addWidget(button, 0, Qt::AlignVCenter);
        frequencyButtons_.emplace_back(f, button);
        // The model's frequency is set before the callback runs, so the callback sees the new
        // value.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, f] {
            model_.setFrequency(f);
            callIfSet(model_.onFrequencyChange, f);
        });
    }
    row->addWidget(choicesGroup, 0, Qt::AlignVCenter);
    // This stretch is the only space between the choices and the exits, since the row's spacing is
    // zero.
    row->addStretch(1);
    auto* exits = new QHBoxLayout;
    exits->setSpacing(16);
    auto* settings =
        new PlainTextButton(panelText("Settings"), Theme::sans(12.5), Theme::quietControl(), footer);
    settings->setObjectName("settingsButton");
    auto* quit = new PlainTextButton(panelText("Quit"), Theme::sans(12.5), Theme::quietControl(), footer);
    quit->setObjectName("quitButton");
    exits->addWidget(settings, 0, Qt::AlignVCenter);
    exits->addWidget(quit, 0, Qt::AlignVCenter);
    row->addLayout(exits);
    QObject::connect(settings, &QAbstractButton::clicked, this, [this] { callIfSet(model_.onSettings); });
    QObject::connect(quit, &QAbstractButton::clicked, this, [this] { callIfSet(model_.onQuit); });
    outer->addWidget(footer);
}

void PanelView::applyFooter() {
    for (auto& [f, button] : frequencyButtons_) {
        // The chosen button is found by comparing the frequencies' string forms. It is drawn
        // medium weight in ink; the others are normal weight in the quiet grey.
        const bool marked = toString(f) == toString(model_.frequency());
        button->setLook(Theme::sans(12.5, marked ? QFont::Medium : QFont::Normal),
                        marked ? Theme::ink() : Theme::quietControl());
        // At high contrast the quiet grey darkens to within 3:1 of the ink: the choice is
        // underlined in ink as well.
        button->setUnderlined(marked && Theme::look().highContrast);
        AccessibleViews::choose(*button, marked);
        // Observe-only hides each choice button and, on the next line, their group as well;
        // Settings and Quit stay visible in every mode.
        button->setVisible(!model_.observeOnly());
    }
    // The first button's parent is the choices group, so this shows or hides the whole group; with
    // no frequencies there is nothing to hide.
    if (!frequencyButtons_.empty()) frequencyButtons_.front().second->parentWidget()->setVisible(!model_.observeOnly());
}

}  // namespace quillfen
