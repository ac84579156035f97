#!/usr/bin/python3
"""Drives Ordovix's window through the accessibility bus (AT-SPI), the way a screen
reader or a test tool would: sets both folders, runs a test run and takes screenshots.

Usage: windowdriver.py LEFT RIGHT OUTDIR
"""
import subprocess
import sys
import time

import pyatspi


def find_app(timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name and app.name.lower().startswith("ordovix"):
                return app
        time.sleep(0.5)
    sys.exit("windowdriver: the program did not show up on the accessibility bus")


def find(root, name, roles=None, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        found = pyatspi.findDescendant(
            root, lambda a: a is not None and a.name == name
            and (roles is None or a.getRole() in roles))
        if found is not None:
            return found
        time.sleep(0.3)
    sys.exit(f"windowdriver: no control named {name!r}")


def press(acc):
    """Clicks the control the way a user would (its button, not a bare toggle)."""
    click_centre(acc)


def click_centre(acc):
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


def set_path(app, name, path):
    box = find(app, name, [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
    click_centre(box)
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "5", path], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    time.sleep(0.5)


def shot(path):
    """The program's window, as the user sees it (without the desktop around it)."""
    time.sleep(0.8)
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Ordovix"],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    subprocess.run(["import", "-window", window, path], check=True)


def main():
    left, right, out = sys.argv[1:4]
    app = find_app()
    time.sleep(1.5)
    set_path(app, "Linker Ordner", left)
    set_path(app, "Rechter Ordner", right)
    # Select the entries of the left list so the panes show something chosen.
    press(find(app, "Testmodus"))
    press(find(app, "Links nach rechts synchronisieren"))
    time.sleep(2)
    click_centre(find(app, "Synchronisation", [pyatspi.ROLE_PAGE_TAB]))
    shot(f"{out}/synchronisation.png")
    click_centre(find(app, "Protokoll", [pyatspi.ROLE_PAGE_TAB]))
    shot(f"{out}/protokoll.png")
    click_centre(find(app, "Manuelle Auswahl", [pyatspi.ROLE_PAGE_TAB]))
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    shot(f"{out}/manuelle-auswahl.png")


if __name__ == "__main__":
    main()
