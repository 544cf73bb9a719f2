# Read by ctest after the discovered tests: the time some tests are given beyond their executable's,
# each at least three times what it takes on two processors beside a build (nproc 2, a compiler
# running on both), so that only a test that hangs runs out of it.
#
# Those that start a whole compositor (GNOME Shell, KWin, sway) also take turns with each other:
# two of them at once on two processors beside a build stretch a four-second test past half a minute.
string(CONCAT compositorTests "^(GnomeShellApplicationActivations[.](Until|TheExtensionTurnedOn|ExtensionsTurnedOn)|"
    "HeadlessCompositor[.]|KWinApplicationActivations[.]|ForeignToplevelApplicationActivations[.]|KWinWindowSight[.]|GnomeShellWindowSight[.]|"
    "IdleTimeLinux[.]On|Compositors/|MainOnGnomeShell[.]|AppControllerOnGnomeShell[.])")
# Those that watch a running application's drawing for seconds at a time, several times over: about
# 40 seconds on a loaded machine.
set(watchingTests "^(Compositors/MainStoneOnXwayland[.])")
# Those that spend their time starting programs, dozens of them: the install and uninstall scripts
# and the checkout's judge, the scripts Claude Code runs, a writer killed thirty times mid-write, the
# application started and ended over and over, a morning of work lived in seconds, a screen reader's
# walk through the first start (10 to 30 seconds here), its walk to a window it then closes (2 to
# 8 seconds) and the same walk heard through Orca (about 20). A loaded machine makes each start
# several times slower: the longest took 45 seconds there, and 63 in the sanitizer build, whose
# programs start slower still.
string(CONCAT programTests "^(Install[.]|ClaudeFaceInstaller[.]|Journals[.]|LaunchAgent[.]|HostileHome[.]|"
    "Main[.]|RenderRun[.]|DesktopLook[.](TheSettings|AnOpen)|DesktopAppearanceOnKde[.]|Windows/ScreenReaderDesktop[.]|"
    "Windows/ReaderAfterClosing[.]|Heard/HeardThroughOrca[.]|"
    "Screens/WindowChromeOnAScreen[.]|Screens/PopoverOnAScreen[.])")
# Both are labelled "desktop": scripts/test-under-load.sh --desktop runs them on a busy two-core machine.
foreach(test IN LISTS quillfen_platform_tests_TESTS quillfen_app_tests_TESTS quillfen_desktop_tests_TESTS)
    if(test MATCHES "${watchingTests}")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK compositor TIMEOUT 200 LABELS desktop)
    elseif(test MATCHES "${compositorTests}")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK compositor TIMEOUT 90 LABELS desktop)
    elseif(test MATCHES "${programTests}")
        set_tests_properties("${test}" PROPERTIES TIMEOUT 200)
    endif()
endforeach()
