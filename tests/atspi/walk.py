#!/usr/bin/python3
# Reads the customer station and the examiner's screens through the desktop's accessibility bus,
# as a screen reader does (AT-SPI, pyatspi), and reports what such a reader would stumble over:
# a reachable control without a name or named by its value, two controls of a screen under one
# name (cells aside), NEXT and BACK that are not push buttons, a shut page tab exposed as usable,
# and a press on a shut tab that moves the station. Run inside a session bus on an X display:
#   walk.py BIN_DIR DATA_DIR
# Exit status 0 when nothing was found; each fault is printed on a line of its own.
import json
import os
import subprocess
import sys
import time

import pyatspi

BIN, DATA = sys.argv[1], sys.argv[2]
STATION = "ATSPIPC"
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE,
    pyatspi.ROLE_PASSWORD_TEXT,
}
faults = []


def env():
    e = dict(os.environ)
    e.update(COMPUTERNAME=STATION, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
             QT_ACCESSIBILITY="1")
    return e


def ffl(*args):
    out = subprocess.run([os.path.join(BIN, "ffl"), *args, "--data", DATA], env=env(),
                         capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise SystemExit("ffl %s: %s" % (" ".join(args), out.stderr))
    return out.stdout.strip()


def wait_for(test, seconds=20, what="the screen"):
    end = time.time() + seconds
    while time.time() < end:
        found = test()
        if found:
            return found
        time.sleep(0.25)
    raise SystemExit("timed out waiting for " + what)


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def walk(node, out, depth=0):
    """Every control shown on the screen, as the reader's flat review finds it."""
    if node is None or depth > 60:
        return
    try:
        role = node.getRole()
        shown = showing(node)
    except Exception:
        return
    if not shown and role not in (pyatspi.ROLE_PAGE_TAB,):
        return
    if role in CONTROLS:
        out.append(node)
    if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TREE):
        return  # cells and entries are read as such; their names repeat by nature
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), out, depth + 1)


def value_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def check_screen(where, root):
    nodes = []
    walk(root, nodes)
    if len(nodes) < 3:
        faults.append("%s: only %d controls read" % (where, len(nodes)))
    names = {}
    for n in nodes:
        role, name = n.getRole(), (n.name or "").strip()
        if role == pyatspi.ROLE_PAGE_TAB:
            continue
        label = "%s: %s \"%s\"" % (where, n.getRoleName(), name)
        if not name:
            faults.append(label + " has no name")
            continue
        if name == "..." or (name.endswith(":") and ": " not in name):
            faults.append(label + " is named by no caption")
        if role == pyatspi.ROLE_COMBO_BOX:
            # Named by one of its own entries: the chosen one took the question's place.
            entries = set()
            for i in range(n.childCount):
                listing = n.getChildAtIndex(i)
                if listing is not None:
                    entries.update((listing.getChildAtIndex(k).name or "").strip()
                                   for k in range(min(listing.childCount, 500)))
            if name in entries:
                faults.append(label + " is named by its value")
        if name in ("NEXT", "BACK") and role != pyatspi.ROLE_PUSH_BUTTON:
            faults.append(label + " is not a push button")
        names.setdefault(name, 0)
        names[name] += 1
    print("%s: %d controls read, %d named" % (where, len(nodes), sum(names.values())))
    for name, count in names.items():
        if count > 1:
            faults.append("%s: %d controls are named \"%s\"" % (where, count, name))
    return nodes


def tabs(app):
    found = []
    stack = [app]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        if node.getRole() == pyatspi.ROLE_PAGE_TAB:
            found.append(node)
            continue
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    found.sort(key=lambda t: t.getIndexInParent())
    return found


def custpage(event):
    return json.loads(ffl("event", "show", str(event), "--json"))["control"]["custpage"].strip()


def window(app, caption):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == caption and showing(w):
            return w
    return None


def press(root, name):
    """Presses the named push button of a window through its action, as a reader does."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name and showing(node):
            actions = node.queryAction()
            names = [actions.getName(i) for i in range(actions.nActions)]
            actions.doAction(names.index("Press"))
            return True
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    faults.append("no button \"%s\" to press" % name)
    return False


def examiner():
    """The examiner's menu, its two browsers and the record view, each read as it opens."""
    e = env()
    e["COMPUTERNAME"] = "ATF-WALK"
    scrutor = subprocess.Popen([os.path.join(BIN, "scrutor"), "authorized", "--data", DATA],
                               env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        app = wait_for(lambda: application("scrutor"), 30, "the examiner station on the bus")
        menu = wait_for(lambda: window(app, "Orvanta Software Tavix Scrutor App"), 30, "the menu")
        time.sleep(1.0)
        check_screen("examiner menu", menu)
        if press(menu, "A & D Book Browser"):
            browser = wait_for(lambda: window(app, "ATF A & D Book Browser"), 60, "the A & D browser")
            time.sleep(1.5)
            check_screen("A & D browser", browser)
            if press(browser, "View Highlighted Firearm Record"):
                view = wait_for(lambda: window(app, "ATF A & D Book Browser - View Record"), 30,
                                "the record view")
                time.sleep(1.0)
                check_screen("record view", view)
                press(view, "Exit")
                time.sleep(1.0)
            press(wait_for(lambda: window(app, "ATF A & D Book Browser"), 30, "the browser again"),
                  "Exit")
        menu = wait_for(lambda: window(app, "Orvanta Software Tavix Scrutor App"), 30, "the menu")
        if press(menu, "Tavix Form Browser"):
            forms = wait_for(lambda: window(app, "ATF Tavix Browser"), 60, "the form browser")
            time.sleep(1.5)
            check_screen("form browser", forms)
            press(forms, "Exit")
        print("walked the examiner station: menu, A & D browser, record view, form browser")
    finally:
        scrutor.kill()
        scrutor.wait(10)


def main():
    ffl("init", "--demo")
    station = subprocess.Popen([os.path.join(BIN, "tavix"), "--data", DATA], env=env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        app = wait_for(lambda: application("tavix"), 30, "the station on the bus")
        wait_for(lambda: len(tabs(app)) == 11, 30, "the station's page tabs")
        event = ffl("event", "start", "--station", STATION, "--type", "S", "--status", "FFL1",
                    "--qty", "one", "--gun", "Acme Arms|M1|SN100|Pistol|9mm|4411", "--wait")
        wait_for(lambda: custpage(event) == "PAGE_A", 30, "FFL1")
        time.sleep(1.5)
        check_screen("FFL1 1-8", app)
        # Every tab the state shuts is exposed shut, and pressing it anyway moves nothing.
        for tab in tabs(app):
            states = tab.getState()
            shut = not states.contains(pyatspi.STATE_SENSITIVE)
            if tab.name != "1-8" and not shut:
                faults.append("FFL1: tab %s is exposed as usable" % tab.name)
            try:
                actions = tab.queryAction()
                for i in range(actions.nActions):
                    actions.doAction(i)
            except NotImplementedError:
                pass
            time.sleep(0.6)
            page = custpage(event)
            if page != "PAGE_A":
                faults.append("FFL1: pressing tab %s took the station to %s" % (tab.name, page))
        # The buyer's pages, each opened with NEXT through its press action.
        ffl("event", "status", event, "CUST")
        wait_for(lambda: custpage(event) == "PAGE_B_1", 30, "CUST")
        time.sleep(1.5)
        for page in ["PAGE_B_1", "PAGE_B_2", "PAGE_B_3", "PAGE_B_4", "PAGE_B_5", "PAGE_B_6",
                     "PAGE_B_7", "PAGE_CERT"]:
            nodes = check_screen("CUST " + page, app)
            if page == "PAGE_CERT":
                break
            nexts = [n for n in nodes if n.name == "NEXT"]
            if not nexts:
                faults.append("CUST %s: no NEXT to press" % page)
                break
            actions = nexts[0].queryAction()
            names = [actions.getName(i) for i in range(actions.nActions)]
            if "Press" not in names:
                faults.append("CUST %s: NEXT offers %s, not Press" % (page, names))
                break
            actions.doAction(names.index("Press"))
            wait_for(lambda: custpage(event) != page, 10, "NEXT on " + page)
            time.sleep(1.0)
        print("walked the customer station: FFL1 and eight pages of CUST")
    finally:
        station.kill()
        station.wait(10)
    examiner()
    for f in faults:
        print("FAULT " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
