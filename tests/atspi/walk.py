#!/usr/bin/python3
# Reads the customer station and the examiner's screens through the desktop's accessibility bus,
# as a screen reader does (AT-SPI, pyatspi), and reports what such a reader would stumble over:
# a reachable control without a name or named by its value, two controls of a screen under one
# name (cells aside), NEXT and BACK that are not push buttons, a state heard that is not the one
# shown (a locked answer offered for editing, a shut box heard usable), a value that says nothing
# ("//" for an empty date), a shut tab or control whose actions still change the station, and a
# Tab key that leaves the paper form's question order or stops on a shut control. It reads the
# customer station in each state a buyer meets it: FFL1, CUST (answered through the reader as a
# blind buyer would, and certified), FFL2 after the certification, a recertification NICSCUST,
# recertified (NICSFFL), an edit EDITCUST and the station once the buyer finished editing
# (EDITFFL); and the examiner's menu, browsers and record view. Run inside a session bus on an X
# display:
#   walk.py BIN_DIR DATA_DIR
# Exit status 0 when nothing was found; each fault is printed on a line of its own.
import faulthandler
import json
import os
import re
import subprocess
import sys
import time
import traceback

import pyatspi
from gi.repository import GLib

BIN, DATA = sys.argv[1], sys.argv[2]
faulthandler.enable(file=sys.stdout)  # a crash of the bus's client library says where
STATION = "ATSPIPC"
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE,
    pyatspi.ROLE_PASSWORD_TEXT,
}
ANSWERS = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX,
           pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SPIN_BUTTON}
# Button names that say a deed and nothing of what it is done to.
DEEDS = {"Clear", "Delete", "Remove", "Select", "Change"}
faults = []
STARTED = time.time()


def say(line):
    print("%5.1f s  %s" % (time.time() - STARTED, line), flush=True)


def env():
    e = dict(os.environ)
    # The signature pad as at the counter: the signature screens and buttons are read too.
    e.update(COMPUTERNAME=STATION, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
             QT_ACCESSIBILITY="1", TAVIX_SIGNATURE_PAD="on")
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
        time.sleep(0.1)
    raise SystemExit("timed out waiting for " + what)


def report():
    for f in faults:
        print("FAULT " + f, flush=True)


def wait_until(test, seconds=20, interval=0.1):
    """The test's first true result, or None once the time is up."""
    end = time.time() + seconds
    while True:
        found = test()
        if found or time.time() >= end:
            return found
        time.sleep(interval)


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


def action_names(node):
    try:
        actions = node.queryAction()
        return [actions.getName(i) for i in range(actions.nActions)]
    except NotImplementedError:
        return []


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
        if name in DEEDS:
            faults.append(label + " says what it does but not to what")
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
        if role not in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX,
                        pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON) and \
                "Press" in action_names(n):
            faults.append(label + " is pressed like a button but is no push button")
        names.setdefault(name, 0)
        names[name] += 1
    say("%s: %d controls read (%d besides the page tabs)" % (where, len(nodes),
                                                          sum(names.values())))
    for name, count in names.items():
        if count > 1:
            faults.append("%s: %d controls are named \"%s\"" % (where, count, name))
    return nodes


def has(node, state):
    return node.getState().contains(state)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except NotImplementedError:
        return None


def check_states(where, nodes, station=True):
    """What is heard of each control is what it is: a shut box is read-only (at the customer
    station, where every shut box is a locked answer; elsewhere one with a value) and offers no
    edit, an open one takes typing, and a value says something ("//" is no date)."""
    for n in nodes:
        role, name = n.getRole(), (n.name or "").strip()
        label = "%s: %s \"%s\"" % (where, n.getRoleName(), name)
        if role not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT):
            continue
        shut = not has(n, pyatspi.STATE_SENSITIVE)
        read_only = has(n, pyatspi.STATE_READ_ONLY)
        editable = has(n, pyatspi.STATE_EDITABLE)
        value = text_of(n) or ""
        # A shut box with a value is a value to read: read-only. An empty one of the examiner's
        # (a search range not chosen) is merely unavailable.
        if shut and (value or station) and not read_only:
            faults.append(label + " is shut but not read-only")
        if (shut or read_only) and editable:
            faults.append(label + " is %s but editable" % ("shut" if shut else "read-only"))
        if not shut and not read_only and not editable:
            faults.append(label + " is open but not editable")
        if value.strip() and not any(c.isalnum() for c in value):
            faults.append("%s reads \"%s\"" % (label, value))
    shut_not_focusable(where, nodes)


def shut_not_focusable(where, nodes):
    """A shut control is no place for the keyboard: a reader that offers it as focusable sends
    the buyer to a control that cannot be used."""
    for n in nodes:
        if not has(n, pyatspi.STATE_SENSITIVE) and has(n, pyatspi.STATE_FOCUSABLE):
            faults.append("%s: %s \"%s\" is shut but focusable"
                          % (where, n.getRoleName(), (n.name or "").strip()))


def heard(nodes):
    """Name -> node of the controls read."""
    return {(n.name or "").strip(): n for n in nodes}


def snapshot(event):
    """What the store sees of the event: the page, the answers and the firearm lines."""
    shown = json.loads(ffl("event", "show", str(event), "--json"))
    shown["control"] = {"custpage": shown["control"]["custpage"].strip()}
    return shown


def caught_up(app):
    """After actions that must change nothing: there is no change to wait for, so the walk waits
    out a pressed button's delay (0.1 s before it clicks), then makes a call to the station,
    answered only once the station has handled what came before it, clicks queued included."""
    time.sleep(0.4)
    app.getChildAtIndex(0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def press_every_shut(where, app, event, nodes):
    """Every action a reader offers on a shut control, and a typed value into every shut box:
    the station stays on its page and the store's record is unchanged."""
    shut = [n for n in nodes if not has(n, pyatspi.STATE_SENSITIVE)]
    if not shut:
        return
    before = snapshot(event)
    values = {}
    pressed = 0
    for n in shut:
        try:
            actions = n.queryAction()
            for i in range(actions.nActions):
                actions.doAction(i)
                pressed += 1
        except NotImplementedError:
            pass
        if n.getRole() == pyatspi.ROLE_TEXT:
            values[n] = text_of(n)
            try:
                n.queryEditableText().setTextContents("7")
                pressed += 1
            except NotImplementedError:
                pass
    caught_up(app)
    for n, value in values.items():
        if text_of(n) != value:
            faults.append("%s: typing into the shut \"%s\" through the reader changed it to \"%s\""
                          % (where, n.name, text_of(n)))
    after = snapshot(event)
    if after["control"] != before["control"]:
        faults.append("%s: an action on a shut control took the station to %s"
                      % (where, after["control"]["custpage"]))
    for part in after:
        if part != "control" and after[part] != before[part]:
            faults.append("%s: an action on a shut control changed the store's %s" % (where, part))
    say("%s: %d shut controls, %d actions and edits tried on them" % (where, len(shut), pressed))


# The pattern that finds the form's question number in a control's spoken name; the in-process
# reading-order test reads the same file.
QUESTION = re.compile(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                        "support", "question_number.pattern")).read().strip())


def question_number(name):
    """The form's number of the question a control answers ("Question 18.a, ..." -> (18, 'a', 0)),
    None for one that carries none."""
    m = QUESTION.match(name)
    return (int(m.group(1)), m.group(2) or "", int(m.group(3) or 0)) if m else None


class Focus:
    """The controls the keyboard focus lands on, as the reader is told of them."""

    def __init__(self):
        self.landed = []
        pyatspi.Registry.registerEventListener(self.heard, "object:state-changed:focused")

    def heard(self, event):
        if event.detail1 == 1:
            self.landed.append(event.source)

    def pump(self, seconds, until=None):
        end = time.time() + seconds
        context = GLib.MainContext.default()
        while time.time() < end:
            while context.iteration(False):
                pass
            if until is not None and until():
                return
            time.sleep(0.005)


TAB_KEY = 23  # the X key code of Tab


def tab_order(where, focus, nodes):
    """From the page's first control, Tab visits every control the buyer may use, in the form's
    question order, before it comes round again."""
    stops = [n for n in nodes if n.getRole() != pyatspi.ROLE_PAGE_TAB and
             has(n, pyatspi.STATE_FOCUSABLE) and has(n, pyatspi.STATE_SENSITIVE)]
    if not stops:
        return
    first = stops[0]
    first.queryComponent().grabFocus()
    focus.pump(1.0, lambda: focus.landed and focus.landed[-1] == first)
    focus.landed = []
    order = [(first.name or "").strip()]
    for _ in range(3 * len(stops) + 10):
        count = len(focus.landed)
        pyatspi.Registry.generateKeyboardEvent(TAB_KEY, None, pyatspi.KEY_PRESSRELEASE)
        focus.pump(3.0, lambda: len(focus.landed) > count)
        if len(focus.landed) == count:
            faults.append("%s: Tab after \"%s\" moved the focus nowhere" % (where, order[-1]))
            return
        name = (focus.landed[-1].name or "").strip()
        if not has(focus.landed[-1], pyatspi.STATE_SENSITIVE):
            faults.append("%s: Tab stops on the shut \"%s\"" % (where, name))
        if name == order[0]:
            break
        order.append(name)
    else:
        faults.append("%s: Tab never came back to \"%s\"" % (where, order[0]))
    wanted = [(n.name or "").strip() for n in stops]
    missed = [n for n in wanted if n not in order]
    if missed:
        faults.append("%s: Tab never reaches %s" % (where, ", ".join('"%s"' % n for n in missed)))
    last = None
    for name in order:
        number = question_number(name)
        if number is None:
            continue
        if last is not None and number < last[0]:
            faults.append("%s: Tab goes from \"%s\" back to \"%s\"" % (where, last[1], name))
        last = (number, name)
    say("%s: Tab visits %d stops in question order" % (where, len(order)))


TAB_LISTS = {}


def tabs(app):
    """The page tabs, in their order; the tab list is looked for once (a walk of every page)."""
    lists = TAB_LISTS.get(app)
    if lists is None:
        lists = []
        stack = [app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            if node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST:
                lists.append(node)
                continue
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        if lists:
            TAB_LISTS[app] = lists
    found = []
    for tab_list in lists:
        found.extend(tab_list.getChildAtIndex(i) for i in range(tab_list.childCount))
    return [t for t in found if t is not None and t.getRole() == pyatspi.ROLE_PAGE_TAB]


def custpage(event):
    return json.loads(ffl("event", "show", str(event), "--json"))["control"]["custpage"].strip()


def window(app, caption):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == caption and showing(w):
            return w
    return None


def button(root, name):
    """The named push button of a window, shown and enabled, or None."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name and showing(node) \
                and node.getState().contains(pyatspi.STATE_ENABLED):
            return node
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    return None


def settle(root, seconds=20, interval=0.5):
    """Waits for a window that has just opened to stop growing: on a loaded machine its
    controls come onto the bus over a while."""
    end = time.time() + seconds
    before = -1
    while time.time() < end:
        nodes = []
        walk(root, nodes)
        if len(nodes) == before and before >= 3:
            return
        before = len(nodes)
        time.sleep(interval)


def press(root, name, seconds=30):
    """Presses the named push button of a window through its action, as a reader does. A
    loaded machine may show the window before it enables its buttons: they are waited for."""
    end = time.time() + seconds
    node = button(root, name)
    while node is None and time.time() < end:
        time.sleep(0.2)
        node = button(root, name)
    if node is None:
        faults.append("no button \"%s\" to press" % name)
        return False
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    actions.doAction(names.index("Press"))
    return True


def examiner():
    """The examiner's menu, its two browsers and the record view, each read as it opens."""
    e = env()
    e["COMPUTERNAME"] = "ATF-WALK"
    scrutor = subprocess.Popen([os.path.join(BIN, "scrutor"), "authorized", "--data", DATA],
                               env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        app = wait_for(lambda: application("scrutor"), 30, "the examiner station on the bus")
        menu = wait_for(lambda: window(app, "Orvanta Software Tavix Scrutor App"), 30, "the menu")
        # Launched authorized, the menu opens locked and unlocks at the store's first tick.
        wait_for(lambda: button(menu, "A & D Book Browser"), 60, "the menu to unlock")
        settle(menu, interval=0.2)
        check_states("examiner menu", check_screen("examiner menu", menu), False)
        if press(menu, "A & D Book Browser"):
            browser = wait_for(lambda: window(app, "ATF A & D Book Browser"), 60, "the A & D browser")
            # The book loads after the window opens: its view button is enabled once it is in.
            wait_for(lambda: button(browser, "View Highlighted Firearm Record"), 60, "the book")
            settle(browser)
            check_states("A & D browser", check_screen("A & D browser", browser), False)
            if press(browser, "View Highlighted Firearm Record"):
                view = wait_for(lambda: window(app, "ATF A & D Book Browser - View Record"), 30,
                                "the record view")
                settle(view)
                check_states("record view", check_screen("record view", view), False)
                press(view, "Exit")
                wait_until(lambda: window(app, "ATF A & D Book Browser - View Record") is None, 30)
            press(wait_for(lambda: window(app, "ATF A & D Book Browser"), 30, "the browser again"),
                  "Exit")
        menu = wait_for(lambda: window(app, "Orvanta Software Tavix Scrutor App"), 30, "the menu")
        if press(menu, "Tavix Form Browser"):
            forms = wait_for(lambda: window(app, "ATF Tavix Browser"), 60, "the form browser")
            settle(forms)
            check_states("form browser", check_screen("form browser", forms), False)
            press(forms, "Exit")
        say("walked the examiner station: menu, A & D browser, record view, form browser")
    finally:
        scrutor.kill()
        scrutor.wait(10)


def pages_by_tab(where, app, event, each):
    """Opens every page the state leaves open with its tab's own press and reads it."""
    for node in tabs(app):
        tab = node.name
        if not has(node, pyatspi.STATE_SENSITIVE):
            continue
        before = custpage(event)
        node.queryAction().doAction(0)
        wait_for(lambda: custpage(event) != before, 10, "tab " + tab)
        in_front(app, tab)
        nodes = check_screen("%s %s" % (where, tab), app)
        check_states("%s %s" % (where, tab), nodes)
        each(tab, nodes)


def in_front(app, tab):
    """Waits until the page of the named tab is the one shown and its controls are on the bus."""
    wait_for(lambda: any(t.name == tab and has(t, pyatspi.STATE_SELECTED) for t in tabs(app)),
             20, "the page " + tab)
    settle(app, interval=0.2)


def open_tabs(app):
    return [t.name for t in tabs(app) if has(t, pyatspi.STATE_SENSITIVE)]


def shut_tabs_do_nothing(where, app, event):
    """Every tab the state shuts is exposed shut, and pressing it anyway moves nothing."""
    page = custpage(event)
    shut = [tab for tab in tabs(app) if not has(tab, pyatspi.STATE_SENSITIVE)]
    for tab in shut:
        try:
            actions = tab.queryAction()
            for i in range(actions.nActions):
                actions.doAction(i)
        except NotImplementedError:
            pass
    caught_up(app)
    now = custpage(event)
    if now != page:
        faults.append("%s: pressing the shut tabs (%s) took the station to %s"
                      % (where, ", ".join(t.name for t in shut), now))
    return len(shut)


def value_is(where, node, wanted):
    got = text_of(node)
    if got != wanted:
        faults.append("%s: \"%s\" reads \"%s\", not \"%s\"" % (where, node.name, got, wanted))


# Ticked answers beside 21.a to 21.n, by spoken name, and the record's field of each.
TICKS = {
    "Question 19, citizenship: United States of America (U.S.A)": "e19_usa",
    "Section B certification: I agree with and certify the above statement": "eb_cert",
    "Someone helped fill out this form: Yes": "eb_rw_y",
    "Someone helped fill out this form: No": "eb_rw_n",
    "Question 14, sex: Male": "e14_male",
}


def checked_as_recorded(where, nodes, form):
    """Each ticked answer of 21.a to 21.n (and a few others) heard ticked exactly when the record
    has it."""
    compared = 0
    for n in nodes:
        name = (n.name or "").strip()
        m = re.match(r"Question 21\.([a-z]\d?): (Yes|No)$", name)
        if not m and name not in TICKS:
            continue
        # The record leaves out the answers not given.
        field = "e21%s_%s" % (m.group(1), m.group(2)[0].lower()) if m else TICKS[name]
        compared += 1
        if bool(form.get(field)) != has(n, pyatspi.STATE_CHECKED):
            faults.append("%s: \"%s\" is heard %s, the record says %s"
                          % (where, n.name, "ticked" if has(n, pyatspi.STATE_CHECKED) else
                             "not ticked", bool(form.get(field))))
    return compared


KEY_T = 0x74  # the keysym of "t": a drop-down is answered by typing an entry's first letter
KEY_RETURN = 0xFF0D

# What the buyer answers through the reader on each page of CUST, in the page's order: a text
# typed as dictation types it, a box ticked by its own action, a drop-down by a typed letter.
BUYER = {
    "PAGE_B_2": [
        ("Question 9, full name: Last Name (including suffix, e.g., Jr, Sr, II, III)", "Obrien"),
        ("Question 9, full name: First Name", "Patrick"),
        ("Question 9, full name: Middle Name", "James"),
        ("Question 10, current residence: Number and Street Address", "12 Main St"),
        ("Question 10, current residence: Zip Code", "10001"),
        ("Question 10, current residence: City", "New York"),
        ("Question 10, current residence: State", "NY"),
        ("Question 10, current residence: County / Parish / Borough", "New York"),
        ("Reside in city limits: Yes", True),
    ],
    "PAGE_B_3": [
        ("Question 11, place of birth: U.S. City and State", True),
        ("Question 11, state of birth", KEY_T),
        ("Question 11, city of birth", "Memphis"),
        ("Question 12, height: Feet", "5"),
        ("Question 12, height: Inches", "11"),
        ("Question 13, weight: Pounds", "180"),
        ("Question 14, sex: Male", True),
        ("Question 15, birth date: MM/DD/YYYY", "02141980"),
        ("Question 18.a, ethnicity: Not Hispanic or Latino", True),
        ("Question 18.b, race: White", True),
        ("Question 19, citizenship: United States of America (U.S.A)", True),
    ],
    "PAGE_B_4": [("Question 21.a: Yes", True)],
    "PAGE_B_5": [("Question 21.%s: No" % q, True) for q in "bcde"],
    "PAGE_B_6": [("Question 21.%s: No" % q, True) for q in "fghij"],
    "PAGE_B_7": [("Question 21.%s: No" % q, True) for q in ("k", "l", "n")],
    "PAGE_CERT": [("Someone helped fill out this form: No", True)],
}
MAIN_WINDOW = "Orvanta Software Tavix"
# The pages of every state that reads the whole form.
ALL_BUT_START = ["1-8", "Warning", "9-10", "11-20", "21A", "21B-21E", "21F-21J", "21K-21N",
                 "Certify", "Recertify"]


def shown_control(app, name):
    """The named control as the page shows it now, open, or None."""
    nodes = []
    walk(app, nodes)
    for n in nodes:
        if (n.name or "").strip() == name and has(n, pyatspi.STATE_SENSITIVE):
            return n
    return None


def act(node, *wanted):
    """Does the first of the wanted actions the node offers; False when it offers none."""
    try:
        actions = node.queryAction()
    except NotImplementedError:
        return False
    names = [actions.getName(i) for i in range(actions.nActions)]
    for name in wanted:
        if name in names:
            actions.doAction(names.index(name))
            return True
    return False


def boxes_over(app):
    """The station's windows other than its main screen and backdrop: a message, a question, a
    picker or the signature screen."""
    found = []
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and showing(w) and w.name not in (MAIN_WINDOW, "Tavix backdrop"):
            found.append(w)
    return found


def buyer_answers(where, app, event, page):
    """Answers the page as the buyer does through the reader, each answer checked as the page
    shows it; the focus then leaves the last box, which keeps it as the buyer's typing is kept."""
    for name, value in BUYER.get(page, []):
        node = wait_until(lambda: shown_control(app, name), 10)
        if node is None:
            faults.append("%s: no open \"%s\" to answer" % (where, name))
            continue
        if value is True:
            if not has(node, pyatspi.STATE_CHECKED):
                if not act(node, "Toggle", "Press"):
                    faults.append("%s: \"%s\" offers no action to tick it" % (where, name))
                    continue
                if not wait_until(lambda: has(node, pyatspi.STATE_CHECKED), 10):
                    faults.append("%s: \"%s\" is not heard ticked after its action" % (where, name))
        elif value == KEY_T:
            # Entered, the drop-down opens its list: a letter finds an entry, Enter takes it.
            node.queryComponent().grabFocus()
            wait_until(lambda: has(node, pyatspi.STATE_FOCUSED), 10)
            listed = wait_until(lambda: has(node, pyatspi.STATE_EXPANDED), 3)
            pyatspi.Registry.generateKeyboardEvent(KEY_T, None, pyatspi.KEY_SYM)
            if listed:
                pyatspi.Registry.generateKeyboardEvent(KEY_RETURN, None, pyatspi.KEY_SYM)
            if not wait_until(lambda: (snapshot(event).get("form", {}).get("e11_stat") or "")
                              .strip(), 10, 0.2):
                faults.append("%s: typing a letter in \"%s\" chose nothing" % (where, name))
        else:
            node.queryEditableText().setTextContents(value)
            if not wait_until(lambda: any(c.isalnum() for c in text_of(node) or ""), 10):
                faults.append("%s: \"%s\" does not show what was typed" % (where, name))
        for box in boxes_over(app):
            faults.append("%s: answering \"%s\" opened \"%s\"" % (where, name, box.name))
            for caption in ("OK", "Cancel", "Close"):
                if button(box, caption) is not None:
                    press(box, caption)
                    break


def leave_box(app):
    """Moves the focus off the answer being typed, to a way between pages, and waits for it."""
    for name in ("NEXT", "BACK"):
        node = shown_control(app, name)
        if node is not None and has(node, pyatspi.STATE_FOCUSABLE):
            node.queryComponent().grabFocus()
            wait_until(lambda: has(node, pyatspi.STATE_FOCUSED), 10)
            return


def signature_screen(where, app):
    """The signature screen the station opened, read as the rest; None when none opened."""
    screen = wait_until(lambda: next((w for w in boxes_over(app) if button(w, "Cancel")), None),
                        30, 0.2)
    if screen is None:
        faults.append("%s: no signature screen opened" % where)
        return None
    settle(screen, interval=0.2)
    check_states(where + " signature screen",
                 check_screen(where + " signature screen \"%s\"" % screen.name, screen))
    return screen


def sign(screen):
    """Signs on the screen's pad with the pointer (the pad takes a mouse as a pen) and saves."""
    box = screen.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x0, y0 = box.x + box.width * 0.2, box.y + box.height * 0.45
    pyatspi.Registry.generateMouseEvent(int(x0), int(y0), "abs")
    pyatspi.Registry.generateMouseEvent(int(x0), int(y0), "b1p")
    for i in range(1, 41):
        x = x0 + box.width * 0.6 * i / 40
        y = y0 + box.height * 0.08 * (1 if i % 8 < 4 else -1)
        pyatspi.Registry.generateMouseEvent(int(x), int(y), "abs")
        time.sleep(0.01)
    pyatspi.Registry.generateMouseEvent(int(x0 + box.width * 0.6), int(y0), "b1r")
    press(screen, "Save")


def answered_yes(where, app):
    """Answers the station's question box Yes, through the reader."""
    box = wait_until(lambda: next((w for w in boxes_over(app) if button(w, "Yes")), None), 30, 0.2)
    if box is None:
        faults.append("%s: no question asked" % where)
        return False
    check_screen(where + " question \"%s\"" % box.name, box)
    return press(box, "Yes")


def control_record(event):
    return json.loads(ffl("event", "show", str(event), "--json"))["control"]


def certified(app, event):
    """The buyer, on the Certify page with every answer given, certifies through the reader:
    the box, the question, the signature screen (cancelled: the store's FFL2 offers it again)."""
    where = "CUST Certify"
    box = wait_until(lambda: shown_control(
        app, "Section B certification: I agree with and certify the above statement"), 15)
    if box is None:
        said = [n.name for n in app_labels(app) if n.name and len(n.name) < 160]
        faults.append("%s: the certification box stays shut; the page says %s" % (where, said))
        return False
    act(box, "Toggle", "Press")
    if not answered_yes(where, app):
        return False
    screen = signature_screen(where, app)
    if screen is not None:
        press(screen, "Cancel")
    if not wait_until(lambda: control_record(event)["status"].strip() == "FFL2", 30, 0.3):
        faults.append("%s: the certification did not reach the store (status %s)"
                      % (where, control_record(event)["status"].strip()))
        return False
    return True


def shown_of_role(app, role):
    """Every shown object of the application with the role, however deep."""
    found = []
    stack = [app]
    while stack:
        node = stack.pop()
        if node is None or not showing(node):
            continue
        if node.getRole() == role:
            found.append(node)
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    return found


def app_labels(app):
    return shown_of_role(app, pyatspi.ROLE_LABEL)


def only_open(where, app, wanted):
    """Waits until the tabs the state leaves open are the wanted ones."""
    if wait_until(lambda: open_tabs(app) == wanted, 20, 0.2) is None:
        faults.append("%s: the open tabs are %s, not %s" % (where, open_tabs(app), wanted))


def signature_picture(where, app, caption):
    """A signature shown is heard as whose it is."""
    names = [(n.name or "").strip() for n in shown_of_role(app, pyatspi.ROLE_IMAGE)]
    if caption not in names:
        faults.append("%s: no signature picture heard as \"%s\" (pictures heard: %s)"
                      % (where, caption, names))


def store_side(where, app, event, tab):
    """A state the store holds the buyer in: only `tab` open and in front, every other tab shut
    and doing nothing when pressed, every answer shut. The page's controls as read."""
    only_open(where, app, [tab])
    in_front(app, tab)
    if shut_tabs_do_nothing(where, app, event) != 10:
        faults.append("%s: not every tab but %s is shut" % (where, tab))
    nodes = check_screen("%s %s" % (where, tab), app)
    check_states("%s %s" % (where, tab), nodes)
    for n in nodes:
        if n.getRole() in ANSWERS and has(n, pyatspi.STATE_SENSITIVE):
            faults.append("%s: the answer \"%s\" is open" % (where, n.name))
    return nodes


def after_certification(app, focus, event):
    """FFL2: the store reviews; the buyer sees only the Certify page, every answer shut, and the
    customer-signature button, which takes the signature the buyer left out."""
    where = "FFL2"
    nodes = store_side(where, app, event, "Certify")
    for name in ("BACK", "NEXT", "Cancel Firearm Sale"):
        if name in heard(nodes):
            faults.append("FFL2: \"%s\" is offered" % name)
    tab_order("FFL2 Certify", focus, nodes)
    press_every_shut("FFL2 Certify", app, event, nodes)
    sig = heard(nodes).get("Customer Signature")
    if sig is None or not has(sig, pyatspi.STATE_SENSITIVE):
        faults.append("FFL2: no open \"Customer Signature\"")
        return
    page = custpage(event)
    press(app, "Customer Signature")
    screen = signature_screen(where, app)
    if screen is None:
        return
    sign(screen)
    if not wait_until(lambda: control_record(event).get("ec_add"), 30, 0.3):
        faults.append("FFL2: the signature taken was not reported to the store")
    wait_until(lambda: not boxes_over(app), 10)
    signature_picture(where, app, "Customer Signature, as signed")
    if custpage(event) != page:
        faults.append("FFL2: signing moved the station to %s" % custpage(event))
    say("walked FFL2: the Certify page, %d controls, signed again" % len(nodes))


def recertified(app, focus, event):
    """NICSFFL: only the Recertify page, its date and box shut, its signature button open."""
    where = "NICSFFL"
    nodes = store_side(where, app, event, "Recertify")
    names = heard(nodes)
    for name in ("31. Recertification Date: Fill In Today's Date",
                 "31. Recertification Date: Clear"):
        if name in names and has(names[name], pyatspi.STATE_SENSITIVE):
            faults.append("NICSFFL: \"%s\" is open" % name)
    if "Cancel Recertification" in names:
        faults.append("NICSFFL: \"Cancel Recertification\" is offered")
    tab_order("NICSFFL Recertify", focus, nodes)
    press_every_shut("NICSFFL Recertify", app, event, nodes)
    sig = names.get("Customer Signature")
    if sig is None or not has(sig, pyatspi.STATE_SENSITIVE):
        faults.append("NICSFFL: no open \"Customer Signature\"")
    say("walked NICSFFL: the Recertify page, %d controls" % len(nodes))


def finished_editing(app, event):
    """EDITFFL: "Finished Editing" hands the form back; the station is idle, only the Start page
    open, and nothing pressed there reaches the event just ended."""
    where = "EDITFFL"
    if not press(app, "Finished Editing"):
        return
    if not wait_until(lambda: control_record(event)["status"].strip() == "EDITFFL", 30, 0.3):
        faults.append("EDITFFL: \"Finished Editing\" did not reach the store")
        return
    nodes = store_side(where, app, event, "Start")
    press_every_shut("EDITFFL Start", app, event, nodes)
    row = [r for r in json.loads(ffl("stations", "--json")) if r["machine"].strip() == STATION]
    if not row or row[0]["status"].strip() != "READY" or int(row[0]["event"]) != 0:
        faults.append("EDITFFL: the station is not idle: %s" % row)
    say("walked EDITFFL: the Start page, %d controls" % len(nodes))


def recertify_box(app):
    """The Section D recertification box, shown or not."""
    nodes = []
    walk(app, nodes)
    return next((n for n in nodes if (n.name or "").startswith("Section D recertification")), None)


def recertification(app, focus, form_number):
    """NICSCUST: the buyer's answers locked, Section D open."""
    event = ffl("recertify", "--station", STATION, "--form", str(form_number), "--wait")
    wait_for(lambda: custpage(event) == "PAGE_RECERTIFY", 30, "NICSCUST")
    where = "NICSCUST"
    only_open(where, app, ALL_BUT_START)
    in_front(app, "Recertify")
    if shut_tabs_do_nothing(where, app, event) != 1:
        faults.append("NICSCUST: not only Start is shut")
    form = snapshot(event).get("form", {})
    compared = [0]

    def page(tab, nodes):
        tab_order("%s %s" % (where, tab), focus, nodes)
        names = heard(nodes)
        if tab == "9-10":
            for name, field in (("Question 9, full name: First Name", "e9_frst"),
                                ("Question 10, current residence: City", "e10_cit1")):
                if name in names:
                    value_is(where, names[name], (form.get(field) or "").strip())
                else:
                    faults.append("NICSCUST 9-10: no \"%s\"" % name)
        if tab == "Recertify":
            date = names.get("31. Recertification Date")
            if date is None:
                faults.append("NICSCUST: no recertification date")
                return
            value_is(where, date, "")  # empty: heard empty, not "//"
            press(app, "31. Recertification Date: Fill In Today's Date")
            wait_until(lambda: text_of(date) == time.strftime("%m/%d/%Y"), 10)
            value_is(where, date, time.strftime("%m/%d/%Y"))
            press(app, "31. Recertification Date: Clear")
            wait_until(lambda: text_of(date) == "", 10)
            value_is(where, date, "")
        # The buyer's answers are the certified ones: only Section D (the Recertify page) and
        # the way between pages are open.
        for n in nodes:
            if tab != "Recertify" and n.getRole() in ANSWERS and has(n, pyatspi.STATE_SENSITIVE):
                faults.append("NICSCUST %s: the answer \"%s\" is open" % (tab, n.name))
        compared[0] += checked_as_recorded("%s %s" % (where, tab), nodes, form)
        press_every_shut("%s %s" % (where, tab), app, event, nodes)

    pages_by_tab(where, app, event, page)
    if compared[0] < 20:
        faults.append("NICSCUST: only %d ticked answers compared with the record" % compared[0])
    say("walked NICSCUST of form %s: every page, %d ticks as recorded" % (form_number, compared[0]))
    # The buyer recertifies through the reader: today's date, the box, the question, the
    # signature screen (cancelled: NICSFFL offers it again).
    recertify = next(t for t in tabs(app) if t.name == "Recertify")
    if not has(recertify, pyatspi.STATE_SELECTED):
        recertify.queryAction().doAction(0)
        in_front(app, "Recertify")
    press(app, "31. Recertification Date: Fill In Today's Date")

    def box_open():
        box = recertify_box(app)
        return box if box is not None and has(box, pyatspi.STATE_SENSITIVE) else None

    box = wait_until(box_open, 15)
    if box is None:
        faults.append("NICSCUST: the recertification box stays shut after the date was filled in")
    else:
        act(box, "Toggle", "Press")
        if answered_yes(where, app):
            screen = signature_screen(where, app)
            if screen is not None:
                press(screen, "Cancel")
            if wait_until(lambda: control_record(event)["status"].strip() == "NICSFFL", 30, 0.3):
                recertified(app, focus, event)
            else:
                faults.append("NICSCUST: the recertification did not reach the store")
    ffl("event", "end", "--station", STATION)


def edit(app, focus, form_number):
    """EDITCUST allowing 9 and 15: those answers open, every other locked."""
    event = ffl("edit", "--station", STATION, "--form", str(form_number), "--allow", "9,15",
                "--wait")
    wait_for(lambda: custpage(event) == "PAGE_B_2", 30, "EDITCUST")
    where = "EDITCUST"
    only_open(where, app, ALL_BUT_START)
    in_front(app, "9-10")
    shut_tabs_do_nothing(where, app, event)
    opened = {"Question 9, full name: Last Name (including suffix, e.g., Jr, Sr, II, III)",
              "Question 9, full name: First Name", "Question 9, full name: Middle Name",
              "Question 15, birth date: MM/DD/YYYY"}
    seen = set()

    def page(tab, nodes):
        tab_order("%s %s" % (where, tab), focus, nodes)
        for n in nodes:
            name = (n.name or "").strip()
            if n.getRole() != pyatspi.ROLE_TEXT:
                continue
            seen.add(name)
            if has(n, pyatspi.STATE_SENSITIVE) != (name in opened):
                faults.append("EDITCUST %s: \"%s\" is %s" % (
                    tab, name, "open" if has(n, pyatspi.STATE_SENSITIVE) else "shut"))
        press_every_shut("%s %s" % (where, tab), app, event, nodes)
        if tab == "11-20":
            birth = heard(nodes).get("Question 15, birth date: MM/DD/YYYY")
            if birth is None:
                return
            value_is(where, birth, "")
            # Typed through the reader's text interface (as dictation types), then left: the
            # station keeps it as it keeps the buyer's typing.
            birth.queryEditableText().insertText(0, "01021990", 8)
            wait_until(lambda: text_of(birth) == "01/02/1990", 10)
            value_is(where, birth, "01/02/1990")
            leave_box(app)

            def kept():
                return snapshot(event).get("form", {}).get("e15_dob")

            dob = wait_until(lambda: kept() == "1990-01-02", 10, 0.2) and kept()
            if dob != "1990-01-02":
                faults.append("EDITCUST: the birth date typed through the reader was not kept "
                              "(the record has %s)" % dob)

    pages_by_tab(where, app, event, page)
    for name in opened - seen:
        faults.append("EDITCUST: no \"%s\"" % name)
    say("walked EDITCUST of form %s: every page" % form_number)
    finished_editing(app, event)


def main():
    ffl("init", "--demo")
    # The kiosk: the station takes the whole 1280x800 display, as at the counter.
    ffl("settings", "set", "default", "d_tavix_maximized", "true")
    focus = Focus()
    station = subprocess.Popen([os.path.join(BIN, "tavix"), "--data", DATA], env=env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        app = wait_for(lambda: application("tavix"), 30, "the station on the bus")
        wait_for(lambda: len(tabs(app)) == 11, 30, "the station's page tabs")
        event = ffl("event", "start", "--station", STATION, "--type", "S", "--status", "FFL1",
                    "--qty", "one", "--gun", "Acme Arms|M1|SN100|Pistol|9mm|4411", "--wait")
        wait_for(lambda: custpage(event) == "PAGE_A", 30, "FFL1")
        only_open("FFL1", app, ["1-8"])
        in_front(app, "1-8")
        extents = app.getChildAtIndex(0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        say("the station's window: %dx%d" % (extents.width, extents.height))
        if (extents.width, extents.height) != (1280, 800):
            faults.append("the station is not the kiosk at 1280x800")
        nodes = check_screen("FFL1 1-8", app)
        check_states("FFL1 1-8", nodes)
        if shut_tabs_do_nothing("FFL1", app, event) != 10:
            faults.append("FFL1: not every tab but 1-8 is shut")
        press_every_shut("FFL1 1-8", app, event, nodes)
        # The buyer's pages, each opened with NEXT through its press action.
        ffl("event", "status", event, "CUST")
        wait_for(lambda: custpage(event) == "PAGE_B_1", 30, "CUST")
        in_front(app, "Warning")
        pages = {"PAGE_B_1": "Warning", "PAGE_B_2": "9-10", "PAGE_B_3": "11-20",
                 "PAGE_B_4": "21A", "PAGE_B_5": "21B-21E", "PAGE_B_6": "21F-21J",
                 "PAGE_B_7": "21K-21N", "PAGE_CERT": "Certify"}
        ticks = 0
        for page in pages:
            nodes = check_screen("CUST " + page, app)
            check_states("CUST " + page, nodes)
            tab_order("CUST " + page, focus, nodes)
            # Read empty, then answered as the buyer answers through the reader.
            buyer_answers("CUST " + page, app, event, page)
            leave_box(app)
            settle(app, interval=0.2)
            answered = []
            walk(app, answered)
            ticks += checked_as_recorded("CUST " + page, answered,
                                         snapshot(event).get("form", {}))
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
            in_front(app, pages[custpage(event)] if custpage(event) in pages else "Certify")
        say("walked the customer station: FFL1 and eight pages of CUST, %d ticks as recorded"
            % ticks)
        if certified(app, event):
            after_certification(app, focus, event)
        ffl("event", "end", "--station", STATION)
        # A certified form of the demo store, its answers brought back.
        forms = json.loads(ffl("forms", "list", "--json"))
        number = forms[0]["tavix_num"]
        recertification(app, focus, number)
        edit(app, focus, number)
    finally:
        station.kill()
        station.wait(10)
    examiner()
    report()
    return 1 if faults else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except SystemExit as stop:
        if not isinstance(stop.code, int):
            # Given up on a wait: what was found until then, and why the walk stopped.
            report()
            say("STOPPED: %s" % stop.code)
            sys.exit(1)
        raise
    except Exception:
        # On the standard output, which the runner keeps whole.
        traceback.print_exc(file=sys.stdout)
        report()
        sys.exit(1)
