import os, sys, time, subprocess
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App, wait_for
from orca_session import Orca
exe, out = sys.argv[1], sys.argv[2]
orca = Orca(out)
app = App(exe, out)
time.sleep(4)
print("START", orca.spoken())
def press(combo):
    parts = combo.split("+")
    for m in parts[:-1]:
        subprocess.call(["xdotool", "keydown", m]); time.sleep(0.25)
    subprocess.call(["xdotool", "key", parts[-1]]); time.sleep(0.25)
    for m in reversed(parts[:-1]):
        subprocess.call(["xdotool", "keyup", m]); time.sleep(0.1)
keys = os.environ.get("KEYS", "Tab Tab Tab").split()
for k in keys:
    if k.startswith("sleep"):
        time.sleep(float(k[5:])); continue
    if k.startswith("type:"):
        subprocess.call(["xdotool", "type", "--delay", "250", k[5:]]); time.sleep(1.5)
    else:
        press(k); time.sleep(1.5)
    print(k, "->", orca.spoken())
orca.stop(); app.kill()
