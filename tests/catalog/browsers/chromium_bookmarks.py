#!/usr/bin/python3
# Makes a real Chromium profile's Bookmarks file: starts Debian's chromium
# headless through chromedriver on the given user data folder and adds the
# bookmarks read as JSON from standard input through the browser's own
# bookmark manager page ([{"folder": "name or empty", "title": ..., "url": ...,
# "parent": "1" (bar) or "2" (other)}]). Chromium writes the file as it quits.
import json
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

profile = sys.argv[1]
wanted = json.load(sys.stdin)
options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for arg in ("--headless=new", "--user-data-dir=" + profile, "--no-sandbox", "--no-first-run",
            "--disable-sync", "--disable-background-networking"):
    options.add_argument(arg)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.get("chrome://bookmarks/")
    result = driver.execute_async_script("""
        const wanted = arguments[0], done = arguments[arguments.length - 1];
        const folders = {};
        (async () => {
          for (const w of wanted) {
            let parent = w.parent || '1';
            if (w.folder) {
              const key = parent + '/' + w.folder;
              if (!folders[key])
                folders[key] = (await chrome.bookmarks.create({parentId: parent, title: w.folder})).id;
              parent = folders[key];
            }
            await chrome.bookmarks.create({parentId: parent, title: w.title, url: w.url});
          }
          done('ok');
        })().catch(e => done(String(e)));
    """, wanted)
    if result != "ok":
        sys.exit("chromium: " + result)
finally:
    driver.quit()
