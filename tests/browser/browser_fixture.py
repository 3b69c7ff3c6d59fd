"""What the browser tests share: the skip and failure ends, a throwaway
user whose profile names the catalogue folder and whose browsers find the
host through koral --install-browser-host, the page served on 127.0.0.1,
and the catalogue's items as SQLite holds them."""
import http.server
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading

SKIP = 77
TITLE = "Koral test page: lichen on granite"
SELECTED = "Crustose lichens grow slowly on bare rock."


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def on_xvfb(script):
    """Runs the script again on a virtual display of its own."""
    if "KORAL_ON_XVFB" in os.environ:
        return
    if not shutil.which("xvfb-run"):
        skip("xvfb-run is not installed")
    os.environ["KORAL_ON_XVFB"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x900x24",
                           sys.executable, os.path.abspath(script)] + sys.argv[1:])


class User:
    """A user of its own: home, profile, catalogue folder, the host installed."""

    def __init__(self, koral):
        self.work = tempfile.mkdtemp(prefix="koral-browser-")
        self.home = os.path.join(self.work, "home")
        self.config = os.path.join(self.home, ".config")
        self.catalogue = os.path.join(self.work, "catalogue")
        for d in (self.home, self.config, self.catalogue):
            os.makedirs(d, exist_ok=True)
        os.environ.update(HOME=self.home, XDG_CONFIG_HOME=self.config,
                          XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        os.environ.pop("QT_QPA_PLATFORM", None)
        os.makedirs(os.path.join(self.config, "Koral"), exist_ok=True)
        with open(os.path.join(self.config, "Koral", "koral.conf"), "w") as f:
            f.write("[General]\ncatalogueFolder=%s\n" % self.catalogue)
        subprocess.run([koral, "--install-browser-host"], check=True, stdout=subprocess.DEVNULL)

    def items(self):
        """(ID, title, URL, short description) of every item."""
        db = sqlite3.connect(os.path.join(self.catalogue, "NETADDR.sqlite"))
        try:
            rows = db.execute("SELECT NETADDR_ID, TITLE, URL, SHORT_DESCRIPTION FROM NETADDR")
            return [tuple(str(v).strip() for v in r) for r in rows.fetchall()]
        finally:
            db.close()

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>"
        "<body style='font: 18px serif; margin: 40px'><h1>Lichens</h1>"
        "<p>Lichens are partnerships of a fungus and an alga.</p>"
        "<p id='chosen'>%s</p><p>Foliose lichens are leafy.</p></body></html>"
        % (TITLE, SELECTED)).encode()

# Selects the sentence of the page, as the user does before the button.
SELECT = ("const r = document.createRange(); r.selectNodeContents(document.getElementById('chosen'));"
          "getSelection().removeAllRanges(); getSelection().addRange(r);")


class _Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


def serve_page():
    """The page's server, running, and the page's URL."""
    server = http.server.HTTPServer(("127.0.0.1", 0), _Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/lichens.html" % server.server_port


def check_saved_once(user, url, said):
    """The one item the catalogue holds is the page, as the popup said."""
    rows = user.items()
    if len(rows) != 1:
        fail("the catalogue holds %d items" % len(rows))
    item_id, title, stored_url, description = rows[0]
    if (title, stored_url, description) != (TITLE, url, SELECTED):
        fail("the item holds %r" % (rows[0],))
    if item_id not in said:
        fail("the popup said %r for the item %s" % (said, item_id))
    return item_id
