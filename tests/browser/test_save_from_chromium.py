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
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_fixture import (SELECT, SELECTED, TITLE, User, check_saved_once, fail, on_xvfb,
                             serve_page, skip)

EXTENSION_ID = "nopehilnkokbhhdmfjigmmgcdgckomlb"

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
on_xvfb(__file__)
os.makedirs(pictures, exist_ok=True)

koral = os.path.join(build, "koral")
user = User(koral)
catalogue = user.catalogue
profile = os.path.join(user.config, "chromium")  # where the user install put the manifest
if not os.path.exists(os.path.join(profile, "NativeMessagingHosts", "org.koral.koral.json")):
    fail("koral --install-browser-host wrote no manifest for Chromium")

# The extension as built. The test opens its popup itself rather than by a
# click on the toolbar, so it grants the page's host that the click would
# grant (activeTab); the key, and so the extension's id, stay as built.
extension = os.path.join(user.work, "extension")
shutil.copytree(os.path.join(build, "browser", "extension"), extension)
with open(os.path.join(extension, "manifest.json")) as f:
    manifest = json.load(f)
manifest["host_permissions"] = ["http://127.0.0.1/*"]
with open(os.path.join(extension, "manifest.json"), "w") as f:
    json.dump(manifest, f)

server, url = serve_page()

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
    driver.execute_script(SELECT)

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

    item_id = check_saved_once(user, url, saved_as)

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
    if len(user.items()) != 1:
        fail("saving again wrote a second item")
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
        # The list is a window inside the frame, which the display's tools do
        # not see: the picture is taken once it has had its time to open.
        subprocess.run(["xdotool", "key", "--window", window, "alt+d"])
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "i", "Return"])  # two entries start with I
        time.sleep(1.5)
        # (the picture only: the test's findings are above)
        subprocess.run(["import", "-window", "root", os.path.join(pictures, "browser-item-in-list.png")])
    finally:
        koral_gui.terminate()
        koral_gui.wait(10)
        if manager:
            manager.terminate()
            manager.wait(10)
user.remove()
print("PASS: saved as %s; pictures in %s" % (item_id, pictures))
