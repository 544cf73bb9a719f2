// What both forms of the tests' switcher do; the build puts it between each form's imports and
// its entry point.
//
// The person at a GNOME Shell in the tests: Focus(application) gives the focus to the window of
// that application id (its Wayland app id); QuitApplicationOf(title) quits the application GNOME
// ties the window of that title to, as the shell's own Quit does (the dash's, the overview's, the
// application grid's menu), and names it: nothing until the shell has read that application's
// actions, which a person's click comes long after. Fullscreen(application, on),
// Minimize(application, on) and Place(application, x, y, width, height) (its frame) do that to the
// windows of that application id (its X11 class for an X11 window) and bring them to the front;
// ShownFrame(application) gives the frame of its window once the shell shows it, nothing before:
// the shell places a window where it sees fit when it first shows it, over what was asked before;
// ShowWorkspace(index) shows that workspace, made where there is none; LeaveOverview() leaves the
// overview the shell opens at its start, as Escape does, and says whether it is still shown (it
// goes in an animation).
const SWITCHER_INTERFACE = `
<node>
  <interface name="org.quillfen.Test.FocusSwitcher">
    <method name="Focus">
      <arg name="application" type="s" direction="in"/>
    </method>
    <method name="Fullscreen">
      <arg name="application" type="s" direction="in"/>
      <arg name="on" type="b" direction="in"/>
    </method>
    <method name="Minimize">
      <arg name="application" type="s" direction="in"/>
      <arg name="on" type="b" direction="in"/>
    </method>
    <method name="Place">
      <arg name="application" type="s" direction="in"/>
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
      <arg name="width" type="i" direction="in"/>
      <arg name="height" type="i" direction="in"/>
    </method>
    <method name="ShownFrame">
      <arg name="application" type="s" direction="in"/>
      <arg name="frame" type="ai" direction="out"/>
    </method>
    <method name="ShowWorkspace">
      <arg name="index" type="i" direction="in"/>
    </method>
    <method name="LeaveOverview">
      <arg name="shown" type="b" direction="out"/>
    </method>
    <method name="QuitApplicationOf">
      <arg name="title" type="s" direction="in"/>
      <arg name="application" type="s" direction="out"/>
    </method>
  </interface>
</node>`;

function windowsOf(application) {
    return global.get_window_actors().map(actor => actor.meta_window)
        .filter(window => window.get_wm_class() === application);
}

// On the session bus until the form's disable() unexports what this returns.
function exportSwitcher() {
    const object = Gio.DBusExportedObject.wrapJSObject(SWITCHER_INTERFACE, {
        Fullscreen(application, on) {
            for (const window of windowsOf(application)) {
                if (on)
                    window.make_fullscreen();
                else
                    window.unmake_fullscreen();
                window.activate(global.display.get_current_time_roundtrip());
            }
        },
        Minimize(application, on) {
            for (const window of windowsOf(application)) {
                if (on) {
                    window.minimize();
                } else {
                    window.unminimize();
                    window.activate(global.display.get_current_time_roundtrip());
                }
            }
        },
        Place(application, x, y, width, height) {
            for (const window of windowsOf(application)) {
                window.move_resize_frame(true, x, y, width, height);
                window.raise();
                window.activate(global.display.get_current_time_roundtrip());
            }
        },
        ShownFrame(application) {
            // Its actor is shown once the shell has placed the window, and hidden while minimised.
            const window = windowsOf(application).find(w => w.get_compositor_private()?.visible);
            if (!window)
                return [];
            const frame = window.get_frame_rect();
            return [frame.x, frame.y, frame.width, frame.height];
        },
        ShowWorkspace(index) {
            const workspaces = global.workspace_manager;
            const time = global.display.get_current_time_roundtrip();
            while (workspaces.get_n_workspaces() <= index)
                workspaces.append_new_workspace(false, time);
            workspaces.get_workspace_by_index(index).activate(time);
        },
        LeaveOverview() {
            // The shell opens its overview once its start is through.
            if (Main.layoutManager._startingUp)
                return true;
            Main.overview.hide();
            return Main.overview.visible;
        },
        Focus(application) {
            for (const actor of global.get_window_actors()) {
                if (actor.meta_window.get_wm_class() === application)
                    actor.meta_window.activate(global.display.get_current_time_roundtrip());
            }
        },
        QuitApplicationOf(title) {
            for (const actor of global.get_window_actors()) {
                if (actor.meta_window.get_title() !== title)
                    continue;
                const app = Shell.WindowTracker.get_default().get_window_app(actor.meta_window);
                if (!app?.action_group?.has_action('app.quit'))
                    return '';
                app.request_quit();
                return app.get_id();
            }
            return '';
        },
    });
    object.export(Gio.DBus.session, '/org/quillfen/Test/FocusSwitcher');
    return object;
}
