#!/usr/bin/python3
"""Saves a page into the catalogue from Firefox ESR, as the Chromium test
does, without a separate driver program: Firefox is driven through its own
remote protocol (Marionette), the extension as packed (.xpi) in a throwaway
profile, the host reached through the manifest that
koral --install-browser-host wrote in ~/.mozilla. The item is then in the
catalogue with the page's title, URL and selected text; the popup opened
again says that the URL is already in the catalogue.

Usage: test_save_from_firefox.py BUILD_DIR
Exit 77 (skipped) when Firefox is missing. Firefox runs headless."""
import json
import os
import shutil
import socket
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_fixture import SELECT, SELECTED, TITLE, User, check_saved_once, fail, serve_page, skip

EXTENSION_ID = "save@koral.invalid"
# The extension's pages live at this address in the profile made here.
UUID = "6f1d3c2a-0b7e-4c55-9a41-2d8e5f7a9b10"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

build = os.path.abspath(sys.argv[1])
firefox = shutil.which("firefox-esr") or shutil.which("firefox")
if not firefox:
    skip("Firefox is not installed")


class Marionette:
    """Firefox's remote protocol: each message its length, a colon, JSON."""

    def __init__(self, port, process):
        deadline = time.monotonic() + 60
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)
                break
            except OSError:
                if process.poll() is not None or time.monotonic() > deadline:
                    fail("Firefox did not open its remote port")
                time.sleep(0.1)
        self.buffer = b""
        self.last = 0
        self.read()  # the greeting

    def read(self):
        while b":" not in self.buffer:
            self.buffer += self.sock.recv(65536)
        length, rest = self.buffer.split(b":", 1)
        while len(rest) < int(length):
            rest += self.sock.recv(65536)
        self.buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def __call__(self, command, **parameters):
        self.last += 1
        body = json.dumps([0, self.last, command, parameters]).encode()
        self.sock.sendall(str(len(body)).encode() + b":" + body)
        while True:
            kind, number, error, result = self.read()
            if kind == 1 and number == self.last:
                if error:
                    raise RuntimeError("%s: %s" % (command, error.get("message")))
                return result

    def script(self, source, *arguments):
        return self("WebDriver:ExecuteScript", script=source, args=list(arguments))["value"]

    def until(self, what, check, seconds=30):
        deadline = time.monotonic() + seconds
        while not check():
            if time.monotonic() > deadline:
                fail("Firefox: " + what)
            time.sleep(0.1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


koral = os.path.join(build, "koral")
user = User(koral)
if not os.path.exists(os.path.join(user.home, ".mozilla", "native-messaging-hosts",
                                   "org.koral.koral.json")):
    fail("koral --install-browser-host wrote no manifest for Firefox")

# The profile: the packed extension among its add-ons (Firefox ESR takes it
# unsigned with signatures not required), granted the page's host as the
# click on its button grants the tab.
profile = os.path.join(user.work, "firefox")
os.makedirs(os.path.join(profile, "extensions"))
packed = os.path.join(build, "browser", "koral-firefox.xpi")
with zipfile.ZipFile(packed) as source, \
        zipfile.ZipFile(os.path.join(profile, "extensions", EXTENSION_ID + ".xpi"), "w") as xpi:
    for entry in source.namelist():
        data = source.read(entry)
        if entry == "manifest.json":
            manifest = json.loads(data)
            manifest["host_permissions"] = ["http://127.0.0.1/*"]
            data = json.dumps(manifest).encode()
        xpi.writestr(entry, data)
port = free_port()
with open(os.path.join(profile, "user.js"), "w") as f:
    for name, value in (("xpinstall.signatures.required", False),
                        ("extensions.autoDisableScopes", 0),
                        ("extensions.enabledScopes", 15),
                        ("extensions.webextensions.uuids", json.dumps({EXTENSION_ID: UUID})),
                        ("browser.shell.checkDefaultBrowser", False),
                        ("marionette.port", port)):
        f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))

server, url = serve_page()
process = subprocess.Popen([firefox, "--headless", "--marionette", "-remote-allow-system-access",
                            "--profile", profile, "--no-remote"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    m = Marionette(port, process)
    m("WebDriver:NewSession", capabilities={})
    m("WebDriver:Navigate", url=url)
    page = m("WebDriver:GetWindowHandle")["value"]
    m.script(SELECT)
    # The host permission is granted, as the user grants it, before the
    # extension's pages read the tab.
    m("Marionette:SetContext", value="chrome")
    m.script("const { ExtensionPermissions } = ChromeUtils.importESModule("
             "'resource://gre/modules/ExtensionPermissions.sys.mjs');"
             "return ExtensionPermissions.add(arguments[0], "
             "{permissions: [], origins: ['http://127.0.0.1/*']});", EXTENSION_ID)
    m("Marionette:SetContext", value="content")

    def open_extension_page(query):
        """A tab of the extension's page (which the remote protocol does not
        navigate to itself), the driver on it."""
        before = set(m("WebDriver:GetWindowHandles"))
        m("Marionette:SetContext", value="chrome")
        m.script("gBrowser.selectedTab = gBrowser.addTab(arguments[0], {triggeringPrincipal: "
                 "Services.scriptSecurityManager.getSystemPrincipal()});",
                 "moz-extension://%s/popup.html?%s" % (UUID, query))
        m("Marionette:SetContext", value="content")
        m.until("the extension's page did not open",
                lambda: set(m("WebDriver:GetWindowHandles")) - before)
        m("WebDriver:SwitchToWindow", handle=(set(m("WebDriver:GetWindowHandles")) - before).pop())

    open_extension_page("tab=-1")
    m.until("the extension's page did not load",
            lambda: m.script("return document.readyState == 'complete' && !!window.browser"))
    tab = m("WebDriver:ExecuteAsyncScript", args=[], script=(
        "const done = arguments[arguments.length - 1];"
        "browser.tabs.query({url: 'http://127.0.0.1/*'}).then(t => done(t[0].id));"))["value"]
    m("WebDriver:CloseWindow")

    def value(element):
        # None until the page has loaded.
        return m.script("const e = document.getElementById(arguments[0]); return e && e.value",
                        element)

    def status():
        return m.script("const e = document.getElementById('status'); return e ? e.textContent : ''")

    def click(element):
        found = m("WebDriver:FindElement", using="css selector", value="#" + element)["value"]
        m("WebDriver:ElementClick", id=found[ELEMENT])

    def open_popup():
        m("WebDriver:SwitchToWindow", handle=page)
        open_extension_page("tab=%d" % tab)
        m.until("the popup shows no page", lambda: value("url") == url)

    open_popup()
    m.until("the popup shows no selected text", lambda: value("description") == SELECTED)
    if value("title") != TITLE:
        fail("the popup shows the title %r" % value("title"))
    click("save")
    m.until("the popup said nothing of the save",
            lambda: "Saved in the catalogue as item" in status())
    item_id = check_saved_once(user, url, status())

    m("WebDriver:CloseWindow")
    open_popup()
    m.until("the popup does not say the URL is in the catalogue",
            lambda: m.script("return !document.getElementById('duplicate').hidden"))
    notice = m.script("return document.getElementById('duplicate-text').textContent")
    if "already in the catalogue" not in notice or item_id not in notice:
        fail("the second popup says %r" % notice)
    click("save")
    m.until("saving again was not refused", lambda: "already in the catalogue" in status())
    if len(user.items()) != 1:
        fail("saving again wrote a second item")
    m("WebDriver:DeleteSession")
finally:
    process.kill()
    process.wait(30)
    server.shutdown()
user.remove()
print("PASS: saved from Firefox as %s" % item_id)
