#!/usr/bin/python3
"""Saves a page into the catalogue from Chromium, as a user does: the built
extension in a throwaway browser profile whose native messaging folder holds
the host's manifest (written by koral --install-browser-host), a page served
here on 127.0.0.1 with a sentence selected, the popup on that page, Save.
The item is then in the catalogue's items file with the page's title, URL
and selected text; a second popup on the same page says at once that the
URL is already in the catalogue, and saving again is refused. Pictures of
the popup over the page and of the item in koral's list are kept.

Usage: test_save_from_chromium.py BUILD_DIR [PICTURE_DIR]
Exit 77 (skipped) when Chromium, its driver, Selenium or Xvfb is missing."""
import http.server
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
EXTENSION_ID = "nopehilnkokbhhdmfjigmmgcdgckomlb"
TITLE = "Koral test page: lichen on granite"
SELECTED = "Crustose lichens grow slowly on bare rock."


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


build = os.path.abspath(sys.argv[1])
pictures = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "screenshots"))
chromium = shutil.which("chromium")
driver_path = shutil.which("chromedriver")
if not chromium or not driver_path:
    skip("chromium or chromedriver is not installed")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    skip("python3-selenium is not installed")
if "KORAL_ON_XVFB" not in os.environ:
    if not shutil.which("xvfb-run"):
        skip("xvfb-run is not installed")
    os.environ["KORAL_ON_XVFB"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x900x24",
                           sys.executable, os.path.abspath(__file__)] + sys.argv[1:])

work = tempfile.mkdtemp(prefix="koral-chromium-")
home = os.path.join(work, "home")
config = os.path.join(home, ".config")
catalogue = os.path.join(work, "catalogue")
for d in (home, config, catalogue, pictures):
    os.makedirs(d, exist_ok=True)
os.environ.update(HOME=home, XDG_CONFIG_HOME=config,
                  XDG_DATA_HOME=os.path.join(home, ".local", "share"))
os.environ.pop("QT_QPA_PLATFORM", None)
os.makedirs(os.path.join(config, "Koral"), exist_ok=True)
with open(os.path.join(config, "Koral", "koral.conf"), "w") as f:
    f.write("[General]\ncatalogueFolder=%s\n" % catalogue)

koral = os.path.join(build, "koral")
subprocess.run([koral, "--install-browser-host"], check=True, stdout=subprocess.DEVNULL)
profile = os.path.join(config, "chromium")  # where the user install put the manifest
if not os.path.exists(os.path.join(profile, "NativeMessagingHosts", "org.koral.koral.json")):
    fail("koral --install-browser-host wrote no manifest for Chromium")

# The extension as built. The test opens its popup itself rather than by a
# click on the toolbar, so it grants the page's host that the click would
# grant (activeTab); the key, and so the extension's id, stay as built.
extension = os.path.join(work, "extension")
shutil.copytree(os.path.join(build, "browser", "extension"), extension)
with open(os.path.join(extension, "manifest.json")) as f:
    manifest = json.load(f)
manifest["host_permissions"] = ["http://127.0.0.1/*"]
with open(os.path.join(extension, "manifest.json"), "w") as f:
    json.dump(manifest, f)

PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>"
        "<body style='font: 18px serif; margin: 40px'><h1>Lichens</h1>"
        "<p>Lichens are partnerships of a fungus and an alga.</p>"
        "<p id='chosen'>%s</p><p>Foliose lichens are leafy.</p></body></html>"
        % (TITLE, SELECTED)).encode()


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Page)
threading.Thread(target=server.serve_forever, daemon=True).start()
url = "http://127.0.0.1:%d/lichens.html" % server.server_port

options = webdriver.ChromeOptions()
options.binary_location = chromium
for argument in ("--user-data-dir=" + profile, "--load-extension=" + extension,
                 "--disable-features=DisableLoadExtensionCommandLineSwitch",
                 "--no-first-run", "--no-default-browser-check", "--disable-gpu",
                 "--disable-dev-shm-usage",
                 "--window-position=0,0", "--window-size=1280,900"):
    options.add_argument(argument)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
driver = webdriver.Chrome(service=Service(driver_path), options=options)
koral_gui = None
try:
    wait = WebDriverWait(driver, 30)
    driver.get(url)
    page = driver.current_window_handle
    driver.execute_script(
        "const r = document.createRange(); r.selectNodeContents(document.getElementById('chosen'));"
        "getSelection().removeAllRanges(); getSelection().addRange(r);")

    # The popup in a small window of its own over the page, as the context
    # menu's entry opens it, on the page's tab (found from an extension page).
    driver.switch_to.new_window("tab")
    driver.get("chrome-extension://%s/popup.html?tab=-1" % EXTENSION_ID)
    tab = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "chrome.tabs.query({url: 'http://127.0.0.1/*'}).then(t => done(t[0].id));")
    driver.close()

    def open_popup():
        driver.switch_to.window(page)
        driver.switch_to.new_window("window")
        driver.set_window_rect(x=700, y=60, width=460, height=820)
        driver.get("chrome-extension://%s/popup.html?tab=%d" % (EXTENSION_ID, tab))
        wait.until(lambda d: d.find_element(By.ID, "url").get_attribute("value") == url)

    def value(element_id):
        return driver.find_element(By.ID, element_id).get_attribute("value")

    def status():
        return driver.find_element(By.ID, "status").text

    open_popup()
    wait.until(lambda d: value("description") == SELECTED)
    if value("title") != TITLE:
        fail("the popup shows the title %r" % value("title"))
    if driver.find_element(By.ID, "duplicate").is_displayed():
        fail("a new page is said to be in the catalogue already")
    time.sleep(0.5)  # the window manager's first paint; the picture only
    subprocess.run(["import", "-window", "root", os.path.join(pictures, "browser-popup.png")])
    driver.find_element(By.ID, "save").click()
    wait.until(lambda d: "Saved in the catalogue as item" in status())
    saved_as = status()

    db = sqlite3.connect(os.path.join(catalogue, "NETADDR.sqlite"))
    rows = db.execute("SELECT NETADDR_ID, TITLE, URL, SHORT_DESCRIPTION FROM NETADDR").fetchall()
    db.close()
    if len(rows) != 1:
        fail("the catalogue holds %d items" % len(rows))
    item_id, title, stored_url, description = (str(v).strip() for v in rows[0])
    if (title, stored_url, description) != (TITLE, url, SELECTED):
        fail("the item holds %r" % (rows[0],))
    if item_id not in saved_as:
        fail("the popup said %r for the item %s" % (saved_as, item_id))

    # The same page again: the popup says so at once, and Save is refused.
    driver.close()
    open_popup()
    wait.until(lambda d: d.find_element(By.ID, "duplicate").is_displayed())
    notice = driver.find_element(By.ID, "duplicate-text").text
    if "already in the catalogue" not in notice or item_id not in notice:
        fail("the second popup says %r" % notice)
    driver.find_element(By.ID, "save").click()
    wait.until(lambda d: "already in the catalogue" in status())
    time.sleep(0.5)
    subprocess.run(["import", "-window", "root", os.path.join(pictures, "browser-popup-again.png")])
    db = sqlite3.connect(os.path.join(catalogue, "NETADDR.sqlite"))
    if db.execute("SELECT count(*) FROM NETADDR").fetchone()[0] != 1:
        fail("saving again wrote a second item")
    db.close()
finally:
    driver.quit()
    server.shutdown()

# The item in koral's list, on the same catalogue: the program started as
# the menu starts it, its Data menu, Item List.
if shutil.which("xdotool"):
    manager = subprocess.Popen(["openbox"]) if shutil.which("openbox") else None
    koral_gui = subprocess.Popen([koral, "--catalogue"], stdout=subprocess.DEVNULL)
    try:
        window = ""
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Koral"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        subprocess.run(["xdotool", "windowactivate", "--sync", window])
        # The menu by its keys, tried again should the keys come before it opens.
        listed = False
        for _ in range(3):
            subprocess.run(["xdotool", "key", "--window", window, "alt+d"])
            time.sleep(0.5)
            subprocess.run(["xdotool", "key", "i", "Return"])  # two entries start with I
            try:
                listed = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                         "Browse Items"], stdout=subprocess.DEVNULL,
                                        timeout=8).returncode == 0
            except subprocess.TimeoutExpired:
                subprocess.run(["xdotool", "key", "Escape", "Escape"])
            if listed:
                break
        if not listed:
            print("NOTE: koral's items list did not open; no picture of it")
        time.sleep(1)  # its rows painted; the picture only
        subprocess.run(["import", "-window", "root", os.path.join(pictures, "browser-item-in-list.png")])
    finally:
        koral_gui.terminate()
        koral_gui.wait(10)
        if manager:
            manager.terminate()
            manager.wait(10)
shutil.rmtree(work, ignore_errors=True)
print("PASS: saved as %s; pictures in %s" % (item_id, pictures))
