import os, sys, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App
import pyatspi
app = App(sys.argv[1], sys.argv[2]); time.sleep(3)
def walk(o, d=0):
    if o is None or d > 7: return
    try:
        txt = ""
        try:
            t = o.queryText(); txt = t.getText(0, t.characterCount)
        except Exception: pass
        print("  "*d + "%s | %r | desc=%r | text=%r" % (o.getRoleName(), o.name, o.description, txt))
        for i in range(min(o.childCount, 12)):
            walk(o.getChildAtIndex(i), d+1)
    except Exception as e: print("  "*d, "ERR", e)
walk(app.root); app.kill()
