'''GNOME Shell mock: its version, answered after a delay, as a shell busy with a login answers.

Parameters: "version" (default "48.0") and "delay" in seconds (default 0); with "animations" (a
Boolean), also its Introspect object, whose AnimationsEnabled says it, changed through the mock's
UpdateProperties on that object.
'''

import time

import dbus

BUS_NAME = 'org.gnome.Shell'
MAIN_OBJ = '/org/gnome/Shell'
MAIN_IFACE = 'org.gnome.Shell'
INTROSPECT_OBJ = '/org/gnome/Shell/Introspect'
INTROSPECT_IFACE = 'org.gnome.Shell.Introspect'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'ShellVersion': dbus.String(parameters.get('version', '48.0'))})
    mock.delay = float(parameters.get('delay', 0))
    if 'animations' in parameters:
        mock.AddObject(INTROSPECT_OBJ, INTROSPECT_IFACE,
                       {'AnimationsEnabled': dbus.Boolean(parameters['animations'])}, [])


@dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v')
def Get(self, interface_name, property_name):
    # Every object of the mock answers through this; only the shell's own is slow.
    time.sleep(getattr(self, 'delay', 0))
    return self.GetAll(interface_name)[property_name]
