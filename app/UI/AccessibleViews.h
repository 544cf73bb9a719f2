#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace quillfen::AccessibleViews {

// What a screen reader is handed for the application's own widgets, where Qt's own account
// leaves it short: every top-level window is a window (a frame), not an anonymous filler; a
// text block and a label offer their text as text; the application's own buttons act as clicks;
// the stone, the charts and a named drawing are images whose names say in words what they
// show. The words themselves are the views', given through `say` as what they show changes.
// Installed once, after the application object is made and before any window is.
void install();

// What a drawing shows, in words: its name, a short account, and its description, the detail. A
// change is told to the reader, which speaks it where the drawing has its attention.
void say(QWidget& drawing, const QString& name, const QString& description = {});

// A button that is one of several choices, of which one is chosen: a reader hears a radio button,
// checked when `chosen`. The button keeps its own keys and look; a change is told to the reader.
void choose(QAbstractButton& option, bool chosen);

// A part of a window that a reader enters as one, a panel: as the focus moves into it, the reader
// speaks its name (a step's question, a group of choices' heading) and what it says. A change is
// told to the reader.
void region(QWidget& part, const QString& name, const QString& description = {});

// A few texts that make one thing, read as one text in the order they stand: a count and what it
// counts. Called again once they have changed, it tells the reader once of a change. Returns the
// text the reader is handed.
QString readAsOne(QWidget& group);

}  // namespace quillfen::AccessibleViews
