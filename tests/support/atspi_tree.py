'''Prints, as one JSON document, the accessibility tree that a screen reader is handed for the
application of one process: every object under it, with its role, name, description, states,
interfaces, its text where it offers text (and where its middle character stands), its place on
the screen where it has one, and its children in order.

Usage: atspi_tree.py PID [--focus PATH | --act PATH | --listen]
PATH, given, is a list of child indexes from the application down, as "0/3/1": with --focus that
object is first asked to take the focus (as a screen reader moves to a control) and the tree is
read after; with --act its first action is done (as a reader presses a button) and the tree is
read at once, whatever the action has changed by then.
With --listen it prints no tree: it listens as Orca does, says "ready" once the application has
heard that it listens, then prints each event of that application that Orca follows the focus and
a review by (focus, showing, window activation), one JSON line each: the event, its detail, and its
source as it then stands (role, name, states, path, the window it is in; defunct when it is gone).
Without an application of that process on the bus it prints null. It runs under the distribution's
interpreter (python3-gi with the AT-SPI library's typelib), as Orca does.
'''

import json
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402

# A broken or endless tree ends the walk rather than the test.
MAX_OBJECTS = 5000

# Roles the library has named anew, by the names of Debian 12's, so that one tree reads the same
# on both: at-spi2-core 2.56 calls a push button a button.
RENAMED = {'button': 'push button'}


def role(accessible):
    name = accessible.get_role_name()
    return RENAMED.get(name, name)


def states(accessible):
    names = []
    state_set = accessible.get_state_set()
    for state in state_set.get_states():
        names.append(Atspi.StateType(state).value_nick)
    return sorted(names)


def node(accessible, budget):
    budget[0] -= 1
    if budget[0] < 0:
        return None
    interfaces = sorted(accessible.get_interfaces())
    entry = {
        'role': role(accessible),
        'name': accessible.get_name() or '',
        'description': accessible.get_description() or '',
        'states': states(accessible),
        'interfaces': interfaces,
        'children': [],
    }
    if 'Text' in interfaces:
        entry['text'] = Atspi.Text.get_text(accessible, 0, -1) or ''
        if entry['text']:
            box = Atspi.Text.get_character_extents(accessible, len(entry['text']) // 2, Atspi.CoordType.SCREEN)
            entry['middle'] = [box.x, box.y, box.width, box.height]
    if 'Component' in interfaces:
        box = Atspi.Component.get_extents(accessible, Atspi.CoordType.SCREEN)
        entry['extents'] = [box.x, box.y, box.width, box.height]
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            made = node(child, budget)
            if made is not None:
                entry['children'].append(made)
    return entry


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def path_of(accessible):
    indexes = []
    while accessible is not None and accessible.get_role() != Atspi.Role.APPLICATION:
        indexes.insert(0, str(accessible.get_index_in_parent()))
        accessible = accessible.get_parent()
    return '/'.join(indexes)


def frame_of(accessible):
    while accessible is not None and accessible.get_role() not in (Atspi.Role.FRAME, Atspi.Role.WINDOW,
                                                                    Atspi.Role.DIALOG):
        accessible = accessible.get_parent()
    return accessible.get_name() or '' if accessible is not None else ''


# What Orca listens for to follow the focus and to keep its review of what shows.
HEARD = ['object:state-changed:focused', 'object:state-changed:showing', 'window:activate',
         'window:deactivate', 'focus:']


def listen(pid):
    app = application(pid)
    if app is None:
        json.dump(None, sys.stdout)
        sys.stdout.write('\n')
        return

    # What a reader already knows of each object, as Orca knows it from having read the window:
    # an object gone before it is asked of is still named so.
    known = {}

    def learn(accessible, frame, budget):
        budget[0] -= 1
        if budget[0] < 0:
            return
        name = accessible.get_name() or ''
        if accessible.get_role() in (Atspi.Role.FRAME, Atspi.Role.WINDOW, Atspi.Role.DIALOG):
            frame = name
        known[accessible] = {'role': role(accessible), 'name': name, 'frame': frame,
                             'states': states(accessible), 'path': path_of(accessible)}
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                learn(child, frame, budget)

    def heard(event):
        source = event.source
        entry = {'event': event.type, 'detail': event.detail1}
        try:
            if source.get_process_id() != pid:
                return
            entry.update({'role': role(source), 'name': source.get_name() or '', 'states': states(source),
                          'path': path_of(source), 'frame': frame_of(source)})
        except Exception:  # noqa: BLE001 - a source already gone is told as the reader knew it
            entry.update(known.get(source, {'role': '', 'name': '', 'path': '', 'frame': ''}))
            entry['states'] = ['defunct']
        sys.stdout.write(json.dumps(entry) + '\n')
        sys.stdout.flush()

    learn(app, '', [MAX_OBJECTS])
    listener = Atspi.EventListener.new(heard)
    for kind in HEARD:
        listener.register(kind)
    # The registry tells the application of a new listener before it answers; a question asked of
    # the application after that is answered once the application has heard it.
    app.get_attributes()
    sys.stdout.write('"ready"\n')
    sys.stdout.flush()
    Atspi.event_main()


def main():
    pid = int(sys.argv[1])
    if sys.argv[2:] == ['--listen']:
        listen(pid)
        return
    step = None
    if len(sys.argv) == 4 and sys.argv[2] in ('--focus', '--act'):
        step = sys.argv[2]
        path = [int(i) for i in sys.argv[3].split('/') if i != '']
    app = application(pid)
    if app is not None and step is not None:
        target = app
        for index in path:
            target = target.get_child_at_index(index)
        if step == '--act':
            Atspi.Action.do_action(target, 0)
        else:
            Atspi.Component.grab_focus(target)
            # The application moves the focus on its own loop; the tree is read once it has.
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and not target.get_state_set().contains(Atspi.StateType.FOCUSED):
                time.sleep(0.02)
    json.dump(node(app, [MAX_OBJECTS]) if app is not None else None, sys.stdout)
    sys.stdout.write('\n')


main()
