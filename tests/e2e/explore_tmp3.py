import os, sys, time, subprocess
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import App
import pyatspi
app = App(sys.argv[1], sys.argv[2]); time.sleep(3)
def st(name):
    o = app.find(name, pyatspi.ROLE_RADIO_BUTTON)
    s = o.getState()
    return [pyatspi.stateToString(x) for x in s.getStates()]
print("before", st("Delay from now"))
for c in (["keydown","alt"],["key","y"],["keyup","alt"]):
    subprocess.call(["xdotool"]+c); time.sleep(0.3)
time.sleep(1)
print("after", st("Delay from now"), st("Time of day"))
app.kill()
