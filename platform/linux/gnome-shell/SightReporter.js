// What both forms of the extension do for the rest break's window; the build puts it after
// FocusReporter.js.
//
// Whether a window of Quillfen's can be seen, and nothing else of it or of any other window: the
// application asks to follow its window by its X11 id (it runs on Xwayland), and hears, with each
// change, whether the window is on the shown workspace, not minimised, and not wholly covered by
// the windows above it.
const SIGHT_PATH = '/org/quillfen/Quillfen/Sight';
const SIGHT_INTERFACE = `
<node>
  <interface name="org.quillfen.Quillfen.Sight">
    <method name="Follow">
      <arg name="window" type="t" direction="in"/>
    </method>
    <method name="Unfollow">
      <arg name="window" type="t" direction="in"/>
    </method>
    <signal name="SightChanged">
      <arg name="window" type="t"/>
      <arg name="seen" type="b"/>
    </signal>
  </interface>
</node>`;

// An X11 client's window names its X11 id in its description ("0x1c00007"), a Wayland one none.
function x11IdOf(window) {
    if (window.get_client_type() !== Meta.WindowClientType.X11)
        return null;
    const id = parseInt(window.get_description(), 16);
    return Number.isNaN(id) ? null : id;
}

// What is left of `area` once `cover` is taken out: none to four pieces.
function uncoveredBy(area, cover) {
    const left = Math.max(area.x, cover.x), top = Math.max(area.y, cover.y);
    const right = Math.min(area.right, cover.x + cover.width);
    const bottom = Math.min(area.bottom, cover.y + cover.height);
    if (left >= right || top >= bottom)
        return [area];
    const pieces = [];
    if (area.y < top)
        pieces.push({x: area.x, y: area.y, right: area.right, bottom: top});
    if (bottom < area.bottom)
        pieces.push({x: area.x, y: bottom, right: area.right, bottom: area.bottom});
    if (area.x < left)
        pieces.push({x: area.x, y: top, right: left, bottom});
    if (right < area.right)
        pieces.push({x: right, y: top, right: area.right, bottom});
    return pieces;
}

const COVERING_TYPES = [Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG];

class SightReporter {
    enable() {
        // Each followed window's X11 id, with what was last told of it.
        this._followed = new Map();
        // Each window of the shell's, with the handlers that hear its changes.
        this._watched = new Map();
        this._idle = 0;
        this._object = Gio.DBusExportedObject.wrapJSObject(SIGHT_INTERFACE, this);
        this._object.export(Gio.DBus.session, SIGHT_PATH);
        const later = () => this._later();
        this._shell = [
            [global.display, global.display.connect('restacked', later)],
            [global.display, global.display.connect('window-created', (display, window) => {
                this._watch(window);
                this._later();
            })],
            [global.workspace_manager, global.workspace_manager.connect('active-workspace-changed', later)],
        ];
        for (const actor of global.get_window_actors())
            this._watch(actor.meta_window);
    }

    disable() {
        if (this._idle)
            GLib.source_remove(this._idle);
        for (const [source, handler] of this._shell)
            source.disconnect(handler);
        for (const window of [...this._watched.keys()])
            this._unwatch(window);
        this._followed.clear();
        this._object.unexport();
        this._object = null;
    }

    Follow(window) {
        this._followed.set(window, undefined);
        this._later();
    }

    Unfollow(window) {
        this._followed.delete(window);
    }

    _watch(window) {
        if (this._watched.has(window))
            return;
        const later = () => this._later();
        this._watched.set(window, [
            window.connect('notify::minimized', later),
            window.connect('notify::on-all-workspaces', later),
            window.connect('workspace-changed', later),
            window.connect('position-changed', later),
            window.connect('size-changed', later),
            window.connect('unmanaged', () => {
                this._unwatch(window);
                this._later();
            }),
        ]);
    }

    _unwatch(window) {
        for (const handler of this._watched.get(window))
            window.disconnect(handler);
        this._watched.delete(window);
    }

    // Once the shell is done with what changed: a workspace switch moves many windows at once.
    _later() {
        if (this._idle || this._followed.size === 0)
            return;
        this._idle = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
            this._idle = 0;
            this._tell();
            return GLib.SOURCE_REMOVE;
        });
    }

    _tell() {
        const workspace = global.workspace_manager.get_active_workspace();
        const shown = window => !window.minimized && window.located_on_workspace(workspace);
        const windows = global.display.sort_windows_by_stacking(
            global.get_window_actors().map(actor => actor.meta_window));
        for (const [id, told] of this._followed) {
            const index = windows.findIndex(window => x11IdOf(window) === id);
            let seen = index >= 0 && shown(windows[index]);
            if (seen) {
                const frame = windows[index].get_frame_rect();
                let uncovered = [{x: frame.x, y: frame.y, right: frame.x + frame.width, bottom: frame.y + frame.height}];
                for (const above of windows.slice(index + 1)) {
                    if (!COVERING_TYPES.includes(above.get_window_type()) || !shown(above))
                        continue;
                    uncovered = uncovered.flatMap(area => uncoveredBy(area, above.get_frame_rect()));
                }
                seen = uncovered.length > 0;
            }
            if (seen === told)
                continue;
            this._followed.set(id, seen);
            this._object.emit_signal('SightChanged', new GLib.Variant('(tb)', [id, seen]));
        }
    }
}
