#!/usr/bin/python3
"""The page of `zavo view` as it feels: the time from a slider's step to the
model redrawn (the evaluation's request, the server's answer, the parse and
the redraw of all plots), in headless Chromium, for a 200-point spectrum
with one DRC element and one relaxation, and the page's 200-point model
line with the elements' contributions.  Run after building the default
preset:

    bench/view_page.py [--steps N] [--build DIR]

Prints the median and the 90th percentile over N slider steps (default 200).
"""

import argparse
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parents[1]
PARAMS = ('{"sigmadc": 1e-8, "epsinf": 3, "Deltaeps1": 5, "alphaHN1": 0.2, "tauHN1": 1e-6,'
          ' "R1": 1e10, "C1": 1e-9, "alphadrc1": 0.1}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--steps", type=int, default=200)
    parser.add_argument("--build", default=str(ROOT / "build" / "default"))
    args = parser.parse_args()
    zavo = pathlib.Path(args.build) / "host" / "zavo"
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        (tmp / "p.json").write_text(PARAMS)
        subprocess.run([zavo, "eval", "0", "--params", "p.json", "--freq", "1e-2:1e7:200", "--out", "data.csv"],
                       cwd=tmp, check=True)
        server = subprocess.Popen([zavo, "view", "0", "data.csv", "--params", "p.json", "--no-browser"], cwd=tmp,
                                  stdout=subprocess.PIPE, text=True)
        url = server.stdout.readline().strip()
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in ("--headless=new", "--disable-gpu", "--disable-dev-shm-usage", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1400,1000", f"--user-data-dir={tmp / 'profile'}"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        try:
            driver.get(url)
            draws = lambda: int(driver.execute_script("return Number(document.body.dataset.draws || 0)"))
            WebDriverWait(driver, 30).until(lambda d: draws() >= 1)
            slider = driver.find_element(By.CSS_SELECTOR, 'tr[data-parameter="τHN1"] input.slider')
            times, answers = [], []
            for step in range(args.steps):
                before = draws()
                slider.send_keys(Keys.ARROW_RIGHT if step % 100 < 50 else Keys.ARROW_LEFT)
                WebDriverWait(driver, 30, poll_frequency=0.001).until(lambda d: draws() > before)
                times.append(float(driver.execute_script("return document.body.dataset.roundTripMs")))
                answers.append(float(driver.execute_script("return document.body.dataset.answerMs")))
        finally:
            driver.quit()
            server.send_signal(signal.SIGTERM)
            server.wait(timeout=15)
    def summary(values):
        values = sorted(values)
        return f"median {statistics.median(values):.2f} ms, 90th percentile {values[int(0.9 * len(values))]:.2f} ms"

    print(f"{len(times)} slider steps, 200 data points, 200-point model line and contributions")
    print(f"  request to parsed answer:  {summary(answers)}")
    print(f"  slider step to redrawn:    {summary(times)}")


if __name__ == "__main__":
    sys.exit(main())
